/*
 * Checks the command line that runs a program on the simulated module, the search for that program
 * and the text told once it has ended. ParseProgramCommandLine returns either a command or a
 * message with an exit status, and each parser test looks at the side it expects. FindProgram and
 * WhyNoPreload work on real files: a temporary folder made by the test, and /bin/sh, which the
 * machine must have. RunSummary gets figures filled in by hand, with no program run, and its text
 * is compared whole. The tests share no objects, so they can run in any order.
 */
#include "simulator/core/ProgramCommand.h"
#include "simulator/core/RunSummary.h"
#include "virtualport/linux-server/ProgramFile.h"
#include "virtualport/linux-server/ProgramProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace veldrin::sim {
namespace {

TEST(ProgramCommand, SplitsModuleOptionsPortOptionsAndTheProgram) {
    const auto line =
        ParseProgramCommandLine({"--columns", "20", "--keep-open", "--base=0x278", "--device",
                                 "/dev/parport1", "--", "lcd", "--", "-x"});
    // ASSERT, not EXPECT: the lines below dereference the optional, which must not happen when the
    // parser refused.
    ASSERT_TRUE(line.command.has_value()) << line.message;
    EXPECT_EQ(line.command->sim.module.columns, 20);
    EXPECT_TRUE(line.command->keepOpen);
    EXPECT_EQ(line.command->base, 0x278);
    EXPECT_EQ(line.command->device, "/dev/parport1");
    // Only the first "--" ends the options. What follows belongs to the program as it stands, so
    // the second "--" and "-x" reach lcd instead of being read or refused here.
    EXPECT_EQ(line.command->program, (std::vector<std::string>{"lcd", "--", "-x"}));
}

TEST(ProgramCommand, WithoutPortOptionsTheVirtualPortsOwnDefaults) {
    const auto line = ParseProgramCommandLine({"--", "lcd"});
    ASSERT_TRUE(line.command.has_value()) << line.message;
    EXPECT_FALSE(line.command->keepOpen);
    // Compared with the virtual port's own constants, so a default changed there must show up in
    // the parsed command too.
    EXPECT_EQ(line.command->device, virtualport::DefaultDevice);
    EXPECT_EQ(line.command->base, virtualport::DefaultBase);
    EXPECT_EQ(line.command->sim.module.columns, module::ModuleOptions{}.columns);
}

// --base reads an address as veldrin.exe's --port does: hexadecimal or
// decimal, from 0x1 to the last base whose control register is an address.
TEST(ProgramCommand, TheBaseIsAPortAddress) {
    // Both notations give a plain number: 888 is 3*256 + 7*16 + 8, which is 0x378. The control
    // register lies at base + 2, so 0xFFFD is the last base taken: its control register is 0xFFFF,
    // while 0xFFFE would need 0x10000.
    for (const auto& [text, base] :
         {std::pair{"0x278", 0x278}, {"888", 0x378}, {"0xFFFD", 0xFFFD}, {"1", 1}}) {
        const auto line = ParseProgramCommandLine({"--base", text, "--", "p"});
        ASSERT_TRUE(line.command.has_value()) << line.message;
        EXPECT_EQ(line.command->base, base);
    }
}

TEST(ProgramCommand, BadOptionsSayWhatIsWrong) {
    // Each case holds only the part of the message that names the mistake; the list of accepted
    // options is the same for all and is checked once in the loop. In the "--base" case without a
    // value, "--" must stay the separator and not be swallowed as the address.
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{"--"}, "needs the program"},
        {{"--base", "0x10000", "--", "p"}, "'0x10000' is not a port address for --base"},
        {{"--base", "0xFFFE", "--", "p"}, "'0xFFFE' is not a port address for --base"},
        {{"--base", "0", "--", "p"}, "'0' is not a port address for --base"},
        {{"--base", "--", "p"}, "'--base' needs a value"},
        {{"--device", "parport0", "--", "p"}, "'parport0' is not a device for --device"},
        {{"--columns", "7", "--", "p"}, "not a module width"},
        {{"--keep-open=yes", "--", "p"}, "'--keep-open' takes no value"},
    };
    for (const auto& [arguments, said] : cases) {
        // EXPECT throughout this loop, so one failing case does not hide the ones after it.
        const auto line = ParseProgramCommandLine(arguments);
        EXPECT_FALSE(line.command.has_value());
        EXPECT_EQ(line.exitStatus, BadOptionExitStatus);
        EXPECT_NE(line.message.find(said), std::string::npos) << line.message;
        EXPECT_TRUE(line.message.ends_with(
            ", --keep-open, --device NAME, --base ADDRESS, --help, --version, -- PROGRAM "
            "[ARGUMENT...]\n"))
            << line.message;
    }
}

TEST(ProgramCommand, HelpShowsTheProgramFormAndVersionTheVersion) {
    // Help is asked for beside a complete program form and still wins: no command comes back, so
    // nothing would be run, and the status is that of success.
    const auto help = ParseProgramCommandLine({"--help", "--", "p"});
    EXPECT_FALSE(help.command.has_value());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(help.message.starts_with("Usage: veldrin-sim [module options] [--keep-open]"))
        << help.message;
    // The defaults are the virtual port's.
    EXPECT_NE(help.message.find(" /dev/parport0)"), std::string::npos) << help.message;
    // The blank before and the bracket after pin the whole value, so a longer number that merely
    // contains 378 does not match.
    EXPECT_NE(help.message.find(" 0x378)"), std::string::npos) << help.message;
    const auto version = ParseProgramCommandLine({"--version", "--", "p"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_TRUE(version.message.starts_with("veldrin-sim ")) << version.message;
}

TEST(ProgramFile, FoundAsAShellFindsItWithItsExitStatuses) {
    // The process id in the name keeps two test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("veldrin-program-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto script = folder / "not-a-command";
    std::ofstream(script) << "#!/bin/sh\n";
    ::chmod(script.c_str(), 0644);
    // The order matters: the search has to go on past a folder that does not exist and past one
    // without sh before it reaches /bin.
    const std::string path = "/nowhere:" + folder.string() + ":/bin";

    EXPECT_EQ(virtualport::FindProgram("sh", path.c_str()).path, "/bin/sh");
    // Missing and found but not executable are told apart, as a shell does with 127 and 126.
    const auto missing = virtualport::FindProgram("no-such-program", path.c_str());
    EXPECT_EQ(missing.exitStatus, virtualport::NotFoundStatus);
    EXPECT_EQ(missing.message, "veldrin-sim: no-such-program: command not found\n");
    // The file exists on the path but has mode 0644, so it is reported as not executable rather
    // than as not found.
    EXPECT_EQ(virtualport::FindProgram("not-a-command", path.c_str()).exitStatus,
              virtualport::NotExecutableStatus);
    // A name with a slash is a path itself. This one exists but is a folder, which cannot be
    // executed.
    EXPECT_EQ(virtualport::FindProgram(folder.string(), path.c_str()).exitStatus,
              virtualport::NotExecutableStatus);
    EXPECT_EQ(virtualport::FindProgram("./no/such/file", path.c_str()).exitStatus,
              virtualport::NotFoundStatus);

    // A script goes to its interpreter; /bin/sh is linked dynamically.
    EXPECT_FALSE(virtualport::WhyNoPreload("not-a-command", script.string()).has_value());
    EXPECT_FALSE(virtualport::WhyNoPreload("sh", "/bin/sh").has_value());
    // Reached even after a failed check, since the ones above are EXPECTs; an ASSERT would return
    // early and leave the folder behind.
    std::filesystem::remove_all(folder);
}

TEST(RunSummary, TellsTheEndTheWritesTheRulesBrokenAndTheStrobes) {
    RunFigures figures;
    figures.program = "lcdtest";
    figures.ending = virtualport::ProgramEnd{0, std::nullopt}.Text();
    figures.writes = 1234;
    // Two writes while busy, one data read while busy, a short pulse.
    for (const auto& [rule, direction] :
         {std::pair{module::TimingRule::Busy, module::BusDirection::Write},
          {module::TimingRule::PulseWidth, module::BusDirection::Write},
          {module::TimingRule::Busy, module::BusDirection::Read},
          {module::TimingRule::Busy, module::BusDirection::Write}}) {
        module::TimingViolation report;
        report.rule = rule;
        report.cycle.direction = direction;
        // Of the four reports three are Busy, but one of those is a read. Only the two busy writes
        // count as lost; the short pulse is a write too and does not.
        figures.reports.Add(report);
    }
    // Nanoseconds here, microseconds with three decimals in the text: 1020 becomes 1.020 and 40110
    // becomes 40.110.
    figures.shortestPulseNs = 1020;
    figures.shortestGapNs = 40110;
    EXPECT_EQ(RunSummary(figures),
              "veldrin-sim: lcdtest ended with status 0 after 1234 port writes\n"
              "veldrin-sim: timing: 4 reports: PWEH 1, busy 3\n"
              "veldrin-sim: 2 writes lost: a real module ignores a write while it is busy or "
              "before its power-on reset has ended\n"
              "veldrin-sim: shortest E pulse 1.020 us, shortest gap between pulses 40.110 us\n");

    RunFigures cut;
    cut.program = "half";
    // With a signal given, the text tells the signal and leaves out the status 0 beside it.
    cut.ending = virtualport::ProgramEnd{0, 15}.Text();
    cut.writes = 1;
    cut.shortestGapNs = std::nullopt;
    cut.enableLeftHigh = true;
    // The cut run shows the other wordings: "write" in the singular for a count of 1, no line
    // about lost writes when no rule was broken, and a last line that appears because E was left
    // high.
    EXPECT_EQ(RunSummary(cut),
              "veldrin-sim: half ended by signal 15 (Terminated) after 1 port write\n"
              "veldrin-sim: timing: no rule broken\n"
              "veldrin-sim: no E pulse\n"
              "veldrin-sim: the program ended with E high, in the middle of a write cycle\n");
}

} // namespace
} // namespace veldrin::sim
