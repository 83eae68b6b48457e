// veldrin's command line: the port chosen on each system, the usage and the
// version, and one line with status 2 for anything else.
#include "veldrin/PanelCommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace veldrin::testing {
namespace {

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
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

struct PortCase {
    const char* arguments;
    PortNaming naming;
    PanelOptions chosen;
};

TEST(PanelCommandLine, ChoosesThePortGivenOrNone) {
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
        ASSERT_TRUE(line.options.has_value()) << line.message;
        EXPECT_EQ(line.options->device, c.chosen.device);
        EXPECT_EQ(line.options->baseAddress, c.chosen.baseAddress);
    }
}

struct BadCase {
    const char* arguments;
    PortNaming naming;
    const char* says;
};

TEST(PanelCommandLine, BadArgumentsGetOneLineAndStatusTwo) {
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
        EXPECT_EQ(line.message.find('\n'), line.message.size() - 1) << "one line: " << line.message;
    }
}

TEST(PanelCommandLine, HelpAndVersionAnswerWithStatusZero) {
    for (const PortNaming naming : {PortNaming::LinuxDevice, PortNaming::WindowsBaseAddress}) {
        const char* port = naming == PortNaming::LinuxDevice ? "DEVICE" : "ADDRESS";
        for (const char* help : {"--help", "-h"}) {
            const PanelCommandLine line = ParsePanelCommandLine({help}, naming);
            EXPECT_FALSE(line.options.has_value());
            EXPECT_EQ(line.exitStatus, 0);
            EXPECT_TRUE(
                line.message.starts_with(std::string("Usage: veldrin [--port ") + port + "]\n"))
                << line.message;
        }
        const PanelCommandLine version = ParsePanelCommandLine({"--version"}, naming);
        EXPECT_FALSE(version.options.has_value());
        EXPECT_EQ(version.exitStatus, 0);
        EXPECT_EQ(version.message, PanelVersionText());
        EXPECT_TRUE(version.message.starts_with("veldrin ")) << version.message;
    }
}

} // namespace
} // namespace veldrin::testing
