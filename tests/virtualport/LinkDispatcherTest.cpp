#include "virtualport/linux-server/LinkDispatcher.h"

#include "tests/module/RecordingTimedPort.h"

#include <gtest/gtest.h>

#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <vector>

namespace veldrin::virtualport {
namespace {

constexpr std::int64_t PowerOnNs = 1'000'000'000;

using module::fixture::PortAccess;
using module::fixture::RecordingTimedPort;

IncomingRequest Direct(ConnectionId connection, Operation operation, std::uint8_t reg,
                       std::uint8_t value, std::int64_t programNs) {
    Request request;
    request.operation = operation;
    request.reg = reg;
    request.value = value;
    request.timeNs = PowerOnNs + programNs;
    return {connection, request};
}

TEST(LinkDispatcher, ABatchRunsInTheProgramsTimeOrderAndTimeNeverRunsBack) {
    RecordingTimedPort port;
    port.answers[2] = 0x42;
    LinkDispatcher dispatcher(port, PowerOnNs);
    // Two processes' connections, taken in one batch: the second's write
    // came first. The last request was sent before the batch but stamped
    // earlier than one already carried out in it: it runs at that later time.
    const auto replies = dispatcher.Carry({
        Direct(1, Operation::PortWrite, 0, 0x11, 300),
        Direct(1, Operation::PortRead, 2, 0, 400),
        Direct(2, Operation::PortWrite, 0, 0x22, 100),
        Direct(2, Operation::PortWrite, 2, 0x0E, 100),
    });
    static_cast<void>(dispatcher.Carry({Direct(3, Operation::PortWrite, 0, 0x33, 350)}));
    const std::vector<PortAccess> expected{{module::PortRegister::Data, 0x22, 100},
                                           {module::PortRegister::Control, 0x0E, 100},
                                           {module::PortRegister::Data, 0x11, 300},
                                           {module::PortRegister::Control, 0, 400, true},
                                           {module::PortRegister::Data, 0x33, 400}};
    EXPECT_EQ(port.accesses, expected);
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].connection, 1U);
    EXPECT_EQ(replies[0].reply.value, 0x42);
    EXPECT_EQ(dispatcher.Writes(), 4);
}

TEST(LinkDispatcher, APpdevClaimThatWaitsIsAnsweredWhenTheHolderCloses) {
    RecordingTimedPort port;
    LinkDispatcher dispatcher(port, PowerOnNs);
    Request claim;
    claim.operation = Operation::Ioctl;
    claim.ioctl = PPCLAIM;
    claim.timeNs = PowerOnNs + 10;
    EXPECT_EQ(dispatcher.Carry({{1, claim}}).size(), 1U);
    EXPECT_TRUE(dispatcher.Carry({{2, claim}}).empty());
    const auto grants = dispatcher.Closed(1);
    ASSERT_EQ(grants.size(), 1U);
    EXPECT_EQ(grants[0].connection, 2U);
    EXPECT_EQ(grants[0].reply.error, 0);
    EXPECT_TRUE(grants[0].reply.held);
    // Each claim put its descriptor's control value on the port as the
    // claim's own write, counted with the program's.
    const std::vector<PortAccess> expected{{module::PortRegister::Control, 0x0C, 10, false, true},
                                           {module::PortRegister::Control, 0x0C, 10, false, true}};
    EXPECT_EQ(port.accesses, expected);
    EXPECT_EQ(dispatcher.Writes(), 2);
}

} // namespace
} // namespace veldrin::virtualport
