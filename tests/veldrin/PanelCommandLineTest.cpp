// veldrin's command line: the port chosen on each system, the usage and the
// version, and one line with status 2 for anything else.
#include "veldrin/PanelCommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace veldrin::testing {
namespace {

// Cuts a command line at spaces only, so a case can be written as one string. Runs of spaces give
// no empty words and an empty line gives an empty vector, which is how the cases without arguments
// are made. There is no quoting: no case can pass an argument that holds a space, while "--port="
// stays one word with nothing after the sign.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word. Without it "--port 888" would give only "--port", since
    // a word is stored when a space follows it.
    for (const char c : line + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// The expected result of a command line that is accepted. Of `chosen`, just the device and the
// base address are compared.
struct PortCase {
    const char* arguments;
    PortNaming naming;
    PanelOptions chosen;
};

TEST(PanelCommandLine, ChoosesThePortGivenOrNone) {
    // An empty `chosen` stands for the defaults, here when no port is given. 888 and 0x378 are the
    // same number (3 * 256 + 7 * 16 + 8), so decimal is read too. 0xFFFD is the highest address
    // taken: two more gives 0xFFFF, the last that fits 16 bits, and the next test has 0xFFFE
    // refused.
    const PortCase cases[] = {
        {"", PortNaming::LinuxDevice, {}},
        {"", PortNaming::WindowsBaseAddress, {}},
        {"--port /dev/parport1", PortNaming::LinuxDevice, {"/dev/parport1", {}}},
        {"--port=/dev/parport2", PortNaming::LinuxDevice, {"/dev/parport2", {}}},
        {"--port 0xD010", PortNaming::WindowsBaseAddress, {{}, 0xD010}},
        {"--port=0xd010", PortNaming::WindowsBaseAddress, {{}, 0xD010}},
        {"--port 888", PortNaming::WindowsBaseAddress, {{}, 0x378}},
        {"--port 0xFFFD", PortNaming::WindowsBaseAddress, {{}, 0xFFFD}},
        // The last one given counts.
        {"--port 0x278 --port 0x3BC", PortNaming::WindowsBaseAddress, {{}, 0x3BC}},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PanelCommandLine line = ParsePanelCommandLine(Split(c.arguments), c.naming);
        // Stops the test at the first refused case, because the lines below read through the
        // optional, which must not be empty.
        ASSERT_TRUE(line.options.has_value()) << line.message;
        // Both fields are compared for either naming, so a device must leave the address at its
        // default and an address must leave the device at its own.
        EXPECT_EQ(line.options->device, c.chosen.device);
        EXPECT_EQ(line.options->baseAddress, c.chosen.baseAddress);
    }
}

// `says` is a part of the expected message, not all of it, so a case may quote just the words that
// matter. Two tests share this type.
struct BadCase {
    const char* arguments;
    PortNaming naming;
    const char* says;
};

TEST(PanelCommandLine, BadArgumentsGetOneLineAndStatusTwo) {
    // Hexadecimal needs its 0x: D010 alone is refused. 0x10378 would become the valid 0x378 if it
    // were cut to 16 bits, so the range has to be checked before narrowing. In "--port -1" the
    // second word is taken as the option's value, not as an unknown option.
    const BadCase cases[] = {
        {"--bogus", PortNaming::LinuxDevice, "unknown option '--bogus'"},
        {"stray", PortNaming::WindowsBaseAddress, "unexpected argument 'stray'"},
        {"--port", PortNaming::LinuxDevice, "option '--port' needs a value"},
        {"--port parport1", PortNaming::LinuxDevice, "'parport1' is not a device for --port"},
        {"--port=", PortNaming::LinuxDevice, "'' is not a device for --port"},
        {"--port /dev/", PortNaming::LinuxDevice, "'/dev/' is not a device"},
        {"--port D010", PortNaming::WindowsBaseAddress, "'D010' is not a port address"},
        {"--port 0x", PortNaming::WindowsBaseAddress, "'0x' is not a port address"},
        {"--port 0", PortNaming::WindowsBaseAddress, "'0' is not a port address"},
        {"--port 0xFFFE", PortNaming::WindowsBaseAddress, "'0xFFFE' is not a port address"},
        {"--port 0x10378", PortNaming::WindowsBaseAddress, "'0x10378' is not a port address"},
        {"--port -1", PortNaming::WindowsBaseAddress, "'-1' is not a port address"},
        {"--port /dev/parport1", PortNaming::WindowsBaseAddress, "is not a port address"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PanelCommandLine line = ParsePanelCommandLine(Split(c.arguments), c.naming);
        EXPECT_FALSE(line.options.has_value());
        EXPECT_EQ(line.exitStatus, BadOptionExitStatus);
        EXPECT_TRUE(line.message.starts_with("veldrin: ")) << line.message;
        EXPECT_NE(line.message.find(c.says), std::string::npos) << line.message;
        EXPECT_NE(line.message.find("; accepted: --port "), std::string::npos) << line.message;
        // The first newline must be the last character, which allows exactly one. An empty message
        // would pass this line alone, as both sides would be npos, but the checks above fail for
        // it.
        EXPECT_EQ(line.message.find('\n'), line.message.size() - 1) << "one line: " << line.message;
    }
}

// `map` is the wiring written out in full: a preset's name becomes its pins, and signal names
// become pin numbers, as STROBE becomes 1 and INIT 16.
struct CableCase {
    const char* arguments;
    const char* map;
    bool busyFlag;
    bool check;
};

TEST(PanelCommandLine, TakesTheCableTheBusyFlagAndTheCheck) {
    // In "--wiring=E=STROBE,..." only the first equals sign parts the option from its value; the
    // rest belong to the map. The options come in differing order, and the row without arguments
    // fixes the default wiring.
    const CableCase cases[] = {
        {"", "E=1,RS=14,RW=gnd,D=2-9", false, false},
        {"--wiring winamp --busy-flag", "E=1,RS=16,RW=14,D=2-9,E2=17", true, false},
        {"--wiring=E=STROBE,RS=INIT,RW=AUTOFD,D=2-5 --busy-flag --check", "E=1,RS=16,RW=14,D=2-5",
         true, true},
        {"--check --wiring 4bit", "E=8,RS=6,RW=gnd,D=2-5,E2=9", false, true},
    };
    for (const CableCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PanelCommandLine line =
            ParsePanelCommandLine(Split(c.arguments), PortNaming::LinuxDevice);
        ASSERT_TRUE(line.options.has_value()) << line.message;
        EXPECT_EQ(line.options->wiring.Map(), c.map);
        EXPECT_EQ(line.options->busyFlag, c.busyFlag);
        EXPECT_EQ(line.options->check, c.check);
    }
}

// The plain "--busy-flag" case depends on the default wiring, whose R/W is grounded. A map is
// refused both for a pin it lacks and for a pin used twice, as pin 8 is in E=8 with D=2-5, where E
// is refused as a data pin.
TEST(PanelCommandLine, AWiringOrABusyFlagItCannotReadIsRefusedAsVeldrinSimRefusesIt) {
    const BadCase cases[] = {
        {"--wiring serial", PortNaming::LinuxDevice,
         "--wiring serial: 'serial' is no wiring; name one of veldrin, winamp, lcdtime, 4bit"},
        {"--wiring E=1,RS=14", PortNaming::WindowsBaseAddress, "D4 needs a pin"},
        {"--busy-flag", PortNaming::LinuxDevice,
         "--busy-flag reads the module, and on the wiring veldrin it cannot: the cable ties "
         "R/W to ground"},
        {"--busy-flag --wiring E=8,RS=14,RW=16,D=2-5", PortNaming::LinuxDevice,
         "E is on pin 8, a data pin"},
        {"--check=yes", PortNaming::LinuxDevice, "option '--check' takes no value"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PanelCommandLine line = ParsePanelCommandLine(Split(c.arguments), c.naming);
        EXPECT_FALSE(line.options.has_value());
        EXPECT_EQ(line.exitStatus, BadOptionExitStatus);
        EXPECT_NE(line.message.find(c.says), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find('\n'), line.message.size() - 1) << line.message;
    }
}

// Help and version give no options either, so a caller tells them from a refusal by the status, 0
// against 2.
TEST(PanelCommandLine, HelpAndVersionAnswerWithStatusZero) {
    for (const PortNaming naming : {PortNaming::LinuxDevice, PortNaming::WindowsBaseAddress}) {
        const char* port = naming == PortNaming::LinuxDevice ? "DEVICE" : "ADDRESS";
        for (const char* help : {"--help", "-h"}) {
            const PanelCommandLine line = ParsePanelCommandLine({help}, naming);
            EXPECT_FALSE(line.options.has_value());
            EXPECT_EQ(line.exitStatus, 0);
            // Compares the whole first line up to its newline, so a new option must be added here
            // as well.
            EXPECT_TRUE(line.message.starts_with(std::string("Usage: veldrin [--port ") + port +
                                                 "] [--wiring NAME|MAP] [--busy-flag] [--check]\n"))
                << line.message;
            // The presets, as veldrin-sim lists them.
            for (const WiringPreset& preset : WiringPresets()) {
                EXPECT_NE(line.message.find(std::string(preset.map)), std::string::npos)
                    << preset.name;
            }
        }
        const PanelCommandLine version = ParsePanelCommandLine({"--version"}, naming);
        EXPECT_FALSE(version.options.has_value());
        EXPECT_EQ(version.exitStatus, 0);
        // Taking the expected text from the function keeps the version number out of the test.
        EXPECT_EQ(version.message, PanelVersionText());
        EXPECT_TRUE(version.message.starts_with("veldrin ")) << version.message;
    }
}

} // namespace
} // namespace veldrin::testing
