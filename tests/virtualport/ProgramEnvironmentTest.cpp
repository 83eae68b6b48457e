// The program's environment: the caller's, with the port library preloaded
// first and the link's settings in place of any the caller had.
#include "virtualport/linux-server/ProgramEnvironment.h"

#include <gtest/gtest.h>

namespace veldrin::virtualport {
namespace {

const PortSettings Settings{"/usr/lib/veldrin/libveldrin-port.so", "/tmp/veldrin-x/link",
                            "/tmp/veldrin-x/state", "/dev/parport1", 0x278};

TEST(ProgramEnvironment, PreloadsThePortLibraryFirstAndGivesTheLinksSettings) {
    const std::vector<std::string> caller{
        "HOME=/home/u",
        "LD_PRELOAD=libother.so",
        // A veldrin-sim around this one: its settings do not reach the program.
        "VELDRIN_PORT_SOCKET=/tmp/outer/link",
        "VELDRIN_PORT_STATE=/tmp/outer/state",
        "VELDRIN_PORT_GRANTED=1",
        "VELDRIN_PORT_BASEX=kept",
        "LANG=C",
    };
    EXPECT_EQ(ProgramEnvironment(caller, Settings),
              (std::vector<std::string>{
                  "HOME=/home/u",
                  "VELDRIN_PORT_BASEX=kept",
                  "LANG=C",
                  "LD_PRELOAD=/usr/lib/veldrin/libveldrin-port.so:libother.so",
                  "VELDRIN_PORT_SOCKET=/tmp/veldrin-x/link",
                  "VELDRIN_PORT_STATE=/tmp/veldrin-x/state",
                  "VELDRIN_PORT_DEVICE=/dev/parport1",
                  "VELDRIN_PORT_BASE=0x278",
              }));
}

TEST(ProgramEnvironment, AnEmptyPreloadLeavesThePortLibraryAlone) {
    const auto environment = ProgramEnvironment({"LD_PRELOAD="}, Settings);
    EXPECT_EQ(environment.front(), "LD_PRELOAD=/usr/lib/veldrin/libveldrin-port.so");
}

} // namespace
} // namespace veldrin::virtualport
