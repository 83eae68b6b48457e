#include "virtualport/ppdev/PpdevPort.h"

#include "tests/module/RecordingTimedPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <vector>

namespace veldrin::virtualport {
namespace {

using module::fixture::PortAccess;

Request Call(Operation operation, std::int32_t argument = 0, std::int64_t argument2 = 0) {
    Request request;
    request.operation = operation;
    request.argument = argument;
    request.argument2 = argument2;
    return request;
}

Request Write(Operation operation, std::uint8_t value, std::uint8_t mask = 0) {
    Request request;
    request.operation = operation;
    request.value = value;
    request.mask = mask;
    return request;
}

class PpdevPortTest : public testing::Test {
protected:
    // The errno of the call, 0 for success; -1 while it waits.
    int Error(HandleId handle, const Request& request, std::int64_t timeNs = 0) {
        last = ppdev.Handle(handle, request, timeNs);
        return last.reply ? last.reply->error : -1;
    }

    module::fixture::RecordingTimedPort port;
    PpdevPort ppdev{port};
    PpdevPort::Outcome last;
};

TEST_F(PpdevPortTest, RegisterCallsNeedTheClaimAndASecondClaimIsRefused) {
    for (const auto operation :
         {Operation::ReadData, Operation::ReadStatus, Operation::ReadControl, Operation::Release,
          Operation::Yield, Operation::DataDirection, Operation::Negotiate, Operation::SetTime,
          Operation::GetTime, Operation::WriteData}) {
        EXPECT_EQ(Error(1, Call(operation)), EINVAL) << static_cast<int>(operation);
    }
    EXPECT_EQ(ppdev.DroppedWrites(), 1);
    EXPECT_TRUE(port.accesses.empty());
    EXPECT_EQ(Error(1, Call(Operation::Claim)), 0);
    EXPECT_EQ(Error(1, Call(Operation::Claim)), EINVAL);
}

TEST_F(PpdevPortTest, ClaimPutsTheDescriptorsControlBackAndReleaseKeepsIt) {
    ASSERT_EQ(Error(1, Call(Operation::Claim), 100), 0);
    // A new descriptor's control value: pin 16 high, pins 1, 14 and 17 high too.
    EXPECT_EQ(port.accesses, (std::vector<PortAccess>{{module::PortRegister::Control, 0x0C, 100}}));
    ASSERT_EQ(Error(1, Write(Operation::WriteControl, 0x0F), 200), 0);
    ASSERT_EQ(Error(1, Call(Operation::Release), 300), 0);
    ASSERT_EQ(Error(1, Call(Operation::Claim), 400), 0);
    EXPECT_EQ(port.accesses.back(), (PortAccess{module::PortRegister::Control, 0x0F, 400}));
    ASSERT_EQ(Error(1, Call(Operation::ReadControl)), 0);
    EXPECT_EQ(last.reply->value, 0x0F);
}

TEST_F(PpdevPortTest, ControlWritesTouchTheFourLinesAndTheDirectionBitTurnsTheDataLines) {
    ASSERT_EQ(Error(1, Call(Operation::Claim)), 0);
    port.accesses.clear();
    // The interrupt enable never reaches the port; bit 5 turns the data lines in first.
    ASSERT_EQ(Error(1, Write(Operation::WriteControl, 0x3B), 10), 0);
    // The frob: Init toggled, the rest kept.
    ASSERT_EQ(Error(1, Write(Operation::FrobControl, 0x04, 0x04), 20), 0);
    ASSERT_EQ(Error(1, Call(Operation::DataDirection, 0), 30), 0);
    const std::vector<PortAccess> expected{{module::PortRegister::Control, 0x2C, 10},
                                           {module::PortRegister::Control, 0x2B, 10},
                                           {module::PortRegister::Control, 0x2F, 20},
                                           {module::PortRegister::Control, 0x0F, 30}};
    EXPECT_EQ(port.accesses, expected);
    ASSERT_EQ(Error(1, Call(Operation::ReadControl)), 0);
    EXPECT_EQ(last.reply->value, 0x0F);
    ASSERT_EQ(Error(1, Call(Operation::ReadStatus)), 0);
    EXPECT_EQ(last.reply->value, 0x7F);
}

TEST_F(PpdevPortTest, AClaimWaitsForTheHolderToReleaseYieldOrClose) {
    ASSERT_EQ(Error(1, Call(Operation::Claim)), 0);
    EXPECT_EQ(Error(2, Call(Operation::Claim)), -1);
    ASSERT_EQ(Error(1, Call(Operation::Release), 50), 0);
    ASSERT_EQ(last.grants.size(), 1U);
    EXPECT_EQ(last.grants[0].handle, 2U);
    EXPECT_EQ(port.accesses.back(), (PortAccess{module::PortRegister::Control, 0x0C, 50}));

    // A yield with a claim waiting hands the port over and waits for it back.
    EXPECT_EQ(Error(1, Call(Operation::Claim)), -1);
    EXPECT_EQ(Error(2, Call(Operation::Yield)), -1);
    ASSERT_EQ(last.grants.size(), 1U);
    EXPECT_EQ(last.grants[0].handle, 1U);
    const auto grants = ppdev.Close(1, 90);
    ASSERT_EQ(grants.size(), 1U);
    EXPECT_EQ(grants[0].handle, 2U);
    // Alone, a yield returns at once.
    EXPECT_EQ(Error(2, Call(Operation::Yield)), 0);
}

TEST_F(PpdevPortTest, ExclusiveIsTakenBeforeTheFirstClaimOnly) {
    EXPECT_EQ(Error(1, Call(Operation::Exclusive)), 0);
    ASSERT_EQ(Error(1, Call(Operation::Claim)), 0);
    EXPECT_EQ(Error(1, Call(Operation::Exclusive)), 0); // already exclusive: harmless
    // No other descriptor registers beside an exclusive one.
    EXPECT_EQ(Error(2, Call(Operation::Claim)), ENXIO);
    static_cast<void>(ppdev.Close(1, 0));
    ASSERT_EQ(Error(2, Call(Operation::Claim)), 0);
    EXPECT_EQ(Error(2, Call(Operation::Exclusive)), EINVAL);
    EXPECT_EQ(Error(3, Call(Operation::Exclusive)), 0);
    EXPECT_EQ(Error(3, Call(Operation::Claim)), ENXIO); // others are registered
}

TEST_F(PpdevPortTest, ModesPhasesFlagsAndTimeOutAsTheKernelKeepsThem) {
    ASSERT_EQ(Error(1, Call(Operation::GetMode)), 0);
    EXPECT_EQ(last.reply->value, IEEE1284_MODE_COMPAT);
    ASSERT_EQ(Error(1, Call(Operation::GetModes)), 0);
    EXPECT_EQ(last.reply->value,
              PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_SAFEININT);
    // Byte mode reads: it starts in the reverse idle phase.
    ASSERT_EQ(Error(1, Call(Operation::SetMode, IEEE1284_MODE_BYTE)), 0);
    ASSERT_EQ(Error(1, Call(Operation::GetPhase)), 0);
    EXPECT_EQ(last.reply->value, 5);
    ASSERT_EQ(Error(1, Call(Operation::SetFlags, PP_FASTWRITE | 0x03)), 0);
    ASSERT_EQ(Error(1, Call(Operation::GetFlags)), 0);
    EXPECT_EQ(last.reply->value, PP_FASTWRITE);

    ASSERT_EQ(Error(1, Call(Operation::Claim)), 0);
    ASSERT_EQ(Error(1, Call(Operation::GetTime)), 0);
    EXPECT_EQ(last.reply->value, 5); // five seconds until set
    EXPECT_EQ(last.reply->value2, 0);
    // Kept in jiffies of 4 ms, rounded up.
    ASSERT_EQ(Error(1, Call(Operation::SetTime, 1, 4001)), 0);
    ASSERT_EQ(Error(1, Call(Operation::GetTime)), 0);
    EXPECT_EQ(last.reply->value, 1);
    EXPECT_EQ(last.reply->value2, 8000);
    EXPECT_EQ(Error(1, Call(Operation::SetTime, 0, 0)), EINVAL);

    // Negotiation: compatibility mode needs no handshake; the module answers no other.
    EXPECT_EQ(Error(1, Call(Operation::Negotiate, IEEE1284_MODE_COMPAT)), 0);
    EXPECT_EQ(Error(1, Call(Operation::Negotiate, IEEE1284_MODE_ECP)), EIO);
    EXPECT_EQ(Error(1, Call(Operation::Negotiate, IEEE1284_MODE_BECP)), ENOSYS);
    ASSERT_EQ(Error(1, Call(Operation::GetMode)), 0);
    EXPECT_EQ(last.reply->value, IEEE1284_MODE_COMPAT);
}

} // namespace
} // namespace veldrin::virtualport
