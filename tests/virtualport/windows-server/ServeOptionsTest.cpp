// veldrin-sim.exe's command line: --serve and --record read beside the
// module's options, and --record refused without --serve.
#include "virtualport/windows-server/ServeOptions.h"

#include "simulator/core/SimOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::virtualport {
namespace {

using Arguments = std::vector<std::string>;

// The two argument lists cover both spellings of a value, "--record FILE" and "--record=FILE", and
// put the module's own option once before and once after the serve options.
TEST(ServeOptions, TakesServeAndRecordBesideTheModuleOptions) {
    for (const Arguments& arguments :
         {Arguments{"--columns", "20", "--serve", "--record", "calls.txt"},
          Arguments{"--record=calls.txt", "--columns", "20", "--serve"}}) {
        // A fresh object for each pass: the options are written into it through the group, so
        // values left from the first list could hide a failure of the second.
        ServeOptions serve;
        const sim::CommandLine line = sim::ParseCommandLine(arguments, ServeOptionGroup(serve));
        // ASSERT rather than EXPECT, because the next line dereferences the options.
        ASSERT_TRUE(line.options.has_value()) << line.message;
        EXPECT_EQ(line.options->module.columns, 20);
        EXPECT_TRUE(serve.serve);
        EXPECT_EQ(serve.recordPath, "calls.txt");
    }
}

TEST(ServeOptions, WithoutThemThePanelRuns) {
    ServeOptions serve;
    const sim::CommandLine line = sim::ParseCommandLine({"--rom", "A02"}, ServeOptionGroup(serve));
    ASSERT_TRUE(line.options.has_value()) << line.message;
    EXPECT_FALSE(serve.serve);
    // Without --record the path holds no value, which differs from an empty file name.
    EXPECT_FALSE(serve.recordPath);
}

TEST(ServeOptions, ARecordNeedsAFileAndServe) {
    struct Case {
        Arguments arguments;
        std::string says;
    };
    // The first two cases differ in what is missing: no value at all, or an empty one after the
    // equals sign. The third has a good value and fails only because --serve is absent.
    for (const Case& c : {Case{{"--serve", "--record"}, "option '--record' needs a value"},
                          Case{{"--serve", "--record="}, "option '--record' needs a file name"},
                          Case{{"--record", "calls.txt"}, "give both"},
                          Case{{"--serve=yes"}, "option '--serve' takes no value"}}) {
        ServeOptions serve;
        const sim::CommandLine line = sim::ParseCommandLine(c.arguments, ServeOptionGroup(serve));
        EXPECT_FALSE(line.options.has_value());
        EXPECT_EQ(line.exitStatus, commandline::BadOptionExitStatus);
        EXPECT_NE(line.message.find(c.says), std::string::npos) << line.message;
        // Every refusal, whichever rule it broke, ends with the same list of accepted options, the
        // serve options standing just before --help and --version.
        EXPECT_TRUE(line.message.ends_with(", --serve, --record FILE, --help, --version\n"))
            << line.message;
    }
}

TEST(ServeOptions, TheUsageListsThem) {
    ServeOptions serve;
    const std::string usage = sim::ParseCommandLine({"--help"}, ServeOptionGroup(serve)).message;
    EXPECT_NE(usage.find(" [--serve]"), std::string::npos) << usage;
    EXPECT_NE(usage.find(" [--record FILE]"), std::string::npos) << usage;
    // The leading newline pins the entry to the start of a line. "--serve" is padded with eight
    // spaces to line up with "--record FILE", six characters longer.
    EXPECT_NE(usage.find("\n  --serve        show the module alone"), std::string::npos) << usage;
    EXPECT_NE(usage.find("\n  --record FILE  with --serve:"), std::string::npos) << usage;
}

} // namespace
} // namespace veldrin::virtualport
