#include "virtualport/ppdev/PpdevPort.h"

#include "tests/module/RecordingTimedPort.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <ostream>
#include <sys/ioctl.h>
#include <vector>

namespace veldrin::virtualport {
namespace {

using module::fixture::PortAccess;

// PPSETTIME and PPGETTIME as a 32-bit and a 64-bit program make them.
using Timeval32 = std::array<std::int32_t, 2>;
using Timeval64 = std::array<std::int64_t, 2>;
constexpr std::uint32_t SetTime32 = _IOW(PP_IOCTL, 0x96, Timeval32);
constexpr std::uint32_t SetTime64 = _IOW(PP_IOCTL, 0x96, Timeval64);
constexpr std::uint32_t GetTime32 = _IOR(PP_IOCTL, 0x95, Timeval32);
constexpr std::uint32_t GetTime64 = _IOR(PP_IOCTL, 0x95, Timeval64);
static_assert(SetTime64 == PPSETTIME && GetTime64 == PPGETTIME, "a 64-bit program's own codes");
// Obsolete requests that the kernel's ppdev no longer knows.
constexpr std::uint32_t ReadEcrControl = _IOR(PP_IOCTL, 0x87, unsigned char);
constexpr std::uint32_t WriteEcrControl = _IOW(PP_IOCTL, 0x88, unsigned char);

// The ioctl as the program's library relays it: the request code, and the
// argument's bytes when the code passes one in.
Request Ioctl(std::uint32_t code) {
    Request request;
    request.operation = Operation::Ioctl;
    request.ioctl = code;
    request.argumentGiven = true;
    return request;
}

template <typename Value> Request Ioctl(std::uint32_t code, const Value& argument) {
    Request request = Ioctl(code);
    std::memcpy(request.argument.data(), &argument, sizeof argument);
    return request;
}

// The program passed a null pointer for the argument.
Request WithoutArgument(std::uint32_t code) {
    Request request = Ioctl(code);
    request.argumentGiven = false;
    return request;
}

Request Held(Request request) {
    request.operation = Operation::HeldWrite;
    return request;
}

// The program's read() or write() of `count` bytes on the descriptor.
Request Transfer(Operation operation, std::uint64_t count) {
    Request request;
    request.operation = operation;
    SetTransferCount(request, count);
    return request;
}

Request Only(Operation operation) {
    Request request;
    request.operation = operation;
    return request;
}

template <typename Value> std::vector<std::uint8_t> Bytes(const Value& value) {
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

class PpdevPortTest : public testing::Test {
protected:
    // The errno of the call, 0 for success; -1 while it waits.
    int Error(HandleId handle, const Request& request, std::int64_t timeNs = 0) {
        last = ppdev.Handle(handle, request, timeNs);
        return last.reply ? last.reply->error : -1;
    }

    // What the last call put into its argument.
    template <typename Value> Value Answer() const {
        Value value{};
        std::memcpy(&value, last.reply->argument.data(), sizeof value);
        return value;
    }

    module::fixture::RecordingTimedPort port;
    PpdevPort ppdev{port};
    PpdevPort::Outcome last;
};

// One call on a fresh descriptor, holding the port or not: its errno and
// what it puts into its argument.
struct CallCase {
    const char* name;
    bool claimed;
    Request request;
    int error;
    std::vector<std::uint8_t> answer;

    // gtest lists a case by its name, not by its bytes.
    friend void PrintTo(const CallCase& call, std::ostream* out) { *out << call.name; }
};

class PpdevCallTest : public PpdevPortTest, public testing::WithParamInterface<CallCase> {};

TEST_P(PpdevCallTest, AnswersWithTheKernelsErrnoAndArgument) {
    const CallCase& call = GetParam();
    if (call.claimed) {
        ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    }
    ASSERT_EQ(Error(1, call.request), call.error);
    EXPECT_EQ(last.reply->held, call.claimed);
    const std::vector<std::uint8_t> answer(last.reply->argument.begin(),
                                           last.reply->argument.begin() + call.answer.size());
    EXPECT_EQ(answer, call.answer);
}

const CallCase CallCases[] = {
    // Register calls need the claim; the writes the library sends without
    // waiting never fail once it is held.
    {"WriteDataUnclaimed", false, Ioctl(PPWDATA, std::uint8_t{0x41}), EINVAL, {}},
    {"WriteData", true, Ioctl(PPWDATA, std::uint8_t{0xFF}), 0, {}},
    {"WriteControl", true, Ioctl(PPWCONTROL, std::uint8_t{0xFF}), 0, {}},
    {"FrobControl", true, Ioctl(PPFCONTROL, ppdev_frob_struct{0xFF, 0xFF}), 0, {}},
    {"ReadStatusUnclaimed", false, Ioctl(PPRSTATUS), EINVAL, {}},
    {"ReadStatus", true, Ioctl(PPRSTATUS), 0, {0x7F}},
    {"ReadControl", true, Ioctl(PPRCONTROL), 0, {0x0C}},
    {"ReadDataUnclaimed", false, Ioctl(PPRDATA), EINVAL, {}},
    {"ReadControlUnclaimed", false, Ioctl(PPRCONTROL), EINVAL, {}},
    {"DataDirectionUnclaimed", false, Ioctl(PPDATADIR, 1), EINVAL, {}},
    {"NegotiateUnclaimed", false, Ioctl(PPNEGOT, IEEE1284_MODE_COMPAT), EINVAL, {}},
    {"ReleaseUnclaimed", false, Ioctl(PPRELEASE), EINVAL, {}},
    {"YieldUnclaimed", false, Ioctl(PPYIELD), EINVAL, {}},
    {"ControlOnInterrupt", true, Ioctl(PPWCTLONIRQ, std::uint8_t{0x0F}), 0, {}},
    {"ClearInterrupt", true, Ioctl(PPCLRIRQ), 0, Bytes(0)},
    // The calls that need no claim.
    {"GetMode", false, Ioctl(PPGETMODE), 0, Bytes(IEEE1284_MODE_COMPAT)},
    {"GetPhase", false, Ioctl(PPGETPHASE), 0, Bytes(1)},
    {"GetModes", false, Ioctl(PPGETMODES), 0,
     Bytes(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_SAFEININT)},
    {"GetFlags", false, Ioctl(PPGETFLAGS), 0, Bytes(0)},
    // Unknown and obsolete requests, before a claim and after.
    {"ObsoleteReadUnclaimed", false, Ioctl(ReadEcrControl), EINVAL, {}},
    {"ObsoleteRead", true, Ioctl(ReadEcrControl), EINVAL, {}},
    {"ObsoleteWriteWithoutArgument", true, WithoutArgument(WriteEcrControl), EINVAL, {}},
    {"Unknown", true, Ioctl(_IO(PP_IOCTL, 0x70)), EINVAL, {}},
    // A missing argument: where the call needs the claim, the claim is
    // looked at first; one read in fails before the call, one put out after.
    {"WriteDataWithoutArgumentUnclaimed", false, WithoutArgument(PPWDATA), EINVAL, {}},
    {"WriteDataWithoutArgument", true, WithoutArgument(PPWDATA), EFAULT, {}},
    {"SetTimeWithoutArgumentUnclaimed", false, WithoutArgument(SetTime64), EINVAL, {}},
    {"SetModeWithoutArgument", false, WithoutArgument(PPSETMODE), EFAULT, {}},
    {"GetModeWithoutArgument", false, WithoutArgument(PPGETMODE), EFAULT, {}},
    {"ReadDataWithoutArgument", true, WithoutArgument(PPRDATA), EFAULT, {}},
    {"ReadDataWithoutArgumentUnclaimed", false, WithoutArgument(PPRDATA), EINVAL, {}},
    {"ExclusiveWithoutArgument", false, WithoutArgument(PPEXCL), 0, {}},
    // The time-out in both layouts: five seconds after the claim.
    {"GetTime64", true, Ioctl(GetTime64), 0, Bytes(Timeval64{5, 0})},
    {"GetTime32", true, Ioctl(GetTime32), 0, Bytes(Timeval32{5, 0})},
    {"GetTimeUnclaimed", false, Ioctl(GetTime64), EINVAL, {}},
    {"SetTime64", true, Ioctl(SetTime64, Timeval64{1, 4001}), 0, {}},
    {"SetTime32", true, Ioctl(SetTime32, Timeval32{0, 1}), 0, {}},
    {"SetTimeUnclaimed", false, Ioctl(SetTime64, Timeval64{1, 0}), EINVAL, {}},
    {"SetTimeNegativeSeconds", true, Ioctl(SetTime64, Timeval64{-1, 0}), EINVAL, {}},
    {"SetTimeNegativeMicroseconds", true, Ioctl(SetTime32, Timeval32{1, -1}), EINVAL, {}},
    {"SetTimeNone", true, Ioctl(SetTime64, Timeval64{0, 0}), EINVAL, {}},
    {"SetTimePast32Bits",
     true,
     Ioctl(SetTime64, Timeval64{std::int64_t{INT32_MAX} + 1, 0}),
     EINVAL,
     {}},
    // The descriptor's first request, which the library waits on in open().
    {"Open", false, Only(Operation::Open), 0, {}},
    // read() and write(): refused without the claim, even for no byte; with
    // it, a write moves nothing and a read fails as the module answers no
    // IEEE 1284 negotiation. A request's or a reply's size is no different.
    {"ReadUnclaimed", false, Transfer(Operation::Read, 24), EINVAL, {}},
    {"EmptyReadUnclaimed", false, Transfer(Operation::Read, 0), EINVAL, {}},
    {"Read", true, Transfer(Operation::Read, 24), EIO, {}},
    {"EmptyRead", true, Transfer(Operation::Read, 0), 0, {}},
    {"WriteUnclaimed", false, Transfer(Operation::Write, 32), EINVAL, {}},
    {"Write", true, Transfer(Operation::Write, 32), 0, {}},
    {"EmptyWrite", true, Transfer(Operation::Write, 0), 0, {}},
};

INSTANTIATE_TEST_SUITE_P(PpdevPort, PpdevCallTest, testing::ValuesIn(CallCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PpdevPortTest, ASecondClaimIsRefusedAndEveryReplySaysWhetherThePortIsHeld) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    EXPECT_TRUE(last.reply->held);
    EXPECT_EQ(Error(1, Ioctl(PPCLAIM)), EINVAL);
    EXPECT_TRUE(last.reply->held);
    ASSERT_EQ(Error(1, Ioctl(PPRELEASE)), 0);
    EXPECT_FALSE(last.reply->held);
    EXPECT_EQ(Error(1, Ioctl(PPRDATA)), EINVAL);
    EXPECT_FALSE(last.reply->held);
}

TEST_F(PpdevPortTest, AHeldWriteIsCarriedOutUnansweredAndDroppedOnceThePortIsLetGo) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM), 10), 0);
    EXPECT_EQ(Error(1, Held(Ioctl(PPWDATA, std::uint8_t{0x41})), 20), -1);
    // Another process sharing the descriptor released it: the write it
    // still sends unanswered does not reach the port.
    ASSERT_EQ(Error(1, Ioctl(PPRELEASE), 30), 0);
    EXPECT_EQ(Error(1, Held(Ioctl(PPWDATA, std::uint8_t{0x42})), 40), -1);
    EXPECT_EQ(ppdev.DroppedWrites(), 1);
    const std::vector<PortAccess> expected{{module::PortRegister::Control, 0x0C, 10, false, true},
                                           {module::PortRegister::Data, 0x41, 20}};
    EXPECT_EQ(port.accesses, expected);
}

TEST_F(PpdevPortTest, RegisterCallsBeforeTheClaimLeaveThePortAlone) {
    EXPECT_EQ(Error(1, Ioctl(PPWDATA, std::uint8_t{0x41})), EINVAL);
    EXPECT_EQ(Error(1, Ioctl(PPWCONTROL, std::uint8_t{0x0F})), EINVAL);
    EXPECT_EQ(Error(1, Ioctl(PPDATADIR, 1)), EINVAL);
    EXPECT_EQ(Error(1, Ioctl(PPRDATA)), EINVAL);
    EXPECT_TRUE(port.accesses.empty());
    EXPECT_EQ(ppdev.DroppedWrites(), 0);
}

TEST_F(PpdevPortTest, ClaimPutsTheDescriptorsControlBackAndReleaseKeepsIt) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM), 100), 0);
    // A new descriptor's control value: pin 16 high, pins 1, 14 and 17 high
    // too; a write of the claim's, not the program's.
    EXPECT_EQ(port.accesses,
              (std::vector<PortAccess>{{module::PortRegister::Control, 0x0C, 100, false, true}}));
    ASSERT_EQ(Error(1, Ioctl(PPWCONTROL, std::uint8_t{0x0F}), 200), 0);
    EXPECT_EQ(port.accesses.back(), (PortAccess{module::PortRegister::Control, 0x0F, 200}));
    ASSERT_EQ(Error(1, Ioctl(PPRELEASE), 300), 0);
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM), 400), 0);
    EXPECT_EQ(port.accesses.back(),
              (PortAccess{module::PortRegister::Control, 0x0F, 400, false, true}));
    ASSERT_EQ(Error(1, Ioctl(PPRCONTROL)), 0);
    EXPECT_EQ(Answer<std::uint8_t>(), 0x0F);
}

// Where the program's processes carry their register calls out on shared
// memory, the claim's control value goes to the claimer in its grant; a
// yield that keeps the port grants nothing.
TEST_F(PpdevPortTest, GrantsCarryTheClaimsControlValueToTheClaimer) {
    ppdev.RestoreInGrants();
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM), 100), 0);
    EXPECT_TRUE(last.reply->granted);
    EXPECT_EQ(last.reply->value, 0x0C);
    EXPECT_TRUE(port.accesses.empty());
    EXPECT_EQ(ppdev.Owner(), HandleId{1});
    // The processes' own control writes, as they left the kernel's copy.
    ppdev.SetControlCopy(0x0F);
    ASSERT_EQ(Error(1, Ioctl(PPYIELD), 200), 0);
    EXPECT_FALSE(last.reply->granted);
    EXPECT_TRUE(last.reply->held);
    ASSERT_EQ(Error(1, Ioctl(PPRELEASE), 300), 0);
    EXPECT_FALSE(ppdev.Owner());
    ASSERT_EQ(Error(2, Ioctl(PPCLAIM), 400), 0);
    EXPECT_EQ(last.reply->value, 0x0C);
    ASSERT_EQ(Error(2, Ioctl(PPRELEASE), 500), 0);
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM), 600), 0);
    EXPECT_TRUE(last.reply->granted);
    EXPECT_EQ(last.reply->value, 0x0F);
    EXPECT_TRUE(port.accesses.empty());
}

TEST_F(PpdevPortTest, ControlWritesTouchTheFourLinesAndTheDirectionBitTurnsTheDataLines) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    port.accesses.clear();
    // The interrupt enable never reaches the port; bit 5 turns the data lines in first.
    ASSERT_EQ(Error(1, Ioctl(PPWCONTROL, std::uint8_t{0x3B}), 10), 0);
    // The frob: Init toggled, the rest kept.
    ASSERT_EQ(Error(1, Ioctl(PPFCONTROL, ppdev_frob_struct{0x04, 0x04}), 20), 0);
    ASSERT_EQ(Error(1, Ioctl(PPDATADIR, 0), 30), 0);
    const std::vector<PortAccess> expected{{module::PortRegister::Control, 0x2C, 10},
                                           {module::PortRegister::Control, 0x2B, 10},
                                           {module::PortRegister::Control, 0x2F, 20},
                                           {module::PortRegister::Control, 0x0F, 30}};
    EXPECT_EQ(port.accesses, expected);
    ASSERT_EQ(Error(1, Ioctl(PPRCONTROL)), 0);
    EXPECT_EQ(Answer<std::uint8_t>(), 0x0F);
    ASSERT_EQ(Error(1, Ioctl(PPRSTATUS)), 0);
    EXPECT_EQ(Answer<std::uint8_t>(), 0x7F);
}

TEST_F(PpdevPortTest, AReadWithoutArgumentStillReadsThePort) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM), 10), 0);
    EXPECT_EQ(Error(1, WithoutArgument(PPRSTATUS), 20), EFAULT);
    EXPECT_EQ(port.accesses.back(), (PortAccess{module::PortRegister::Status, 0, 20, true}));
}

TEST_F(PpdevPortTest, AClaimWaitsForTheHolderToReleaseYieldOrClose) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    EXPECT_EQ(Error(2, Ioctl(PPCLAIM)), -1);
    ASSERT_EQ(Error(1, Ioctl(PPRELEASE), 50), 0);
    ASSERT_EQ(last.grants.size(), 1U);
    EXPECT_EQ(last.grants[0].handle, 2U);
    EXPECT_TRUE(last.grants[0].reply.held);
    EXPECT_EQ(port.accesses.back(),
              (PortAccess{module::PortRegister::Control, 0x0C, 50, false, true}));

    // A yield with a claim waiting hands the port over and waits for it back.
    EXPECT_EQ(Error(1, Ioctl(PPCLAIM)), -1);
    EXPECT_EQ(Error(2, Ioctl(PPYIELD)), -1);
    ASSERT_EQ(last.grants.size(), 1U);
    EXPECT_EQ(last.grants[0].handle, 1U);
    const auto grants = ppdev.Close(1, 90);
    ASSERT_EQ(grants.size(), 1U);
    EXPECT_EQ(grants[0].handle, 2U);
    EXPECT_TRUE(grants[0].reply.held);
    // Alone, a yield returns at once.
    EXPECT_EQ(Error(2, Ioctl(PPYIELD)), 0);
}

TEST_F(PpdevPortTest, ASignalTakesAWaitingClaimOrYieldOutOfTheQueue) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    ASSERT_EQ(Error(2, Ioctl(PPCLAIM)), -1);
    EXPECT_EQ(Error(2, Only(Operation::Withdraw)), EINTR);
    EXPECT_FALSE(last.reply->held);
    // The release finds nobody waiting, and the next claim takes the port at once.
    ASSERT_EQ(Error(1, Ioctl(PPRELEASE)), 0);
    EXPECT_TRUE(last.grants.empty());
    EXPECT_EQ(Error(2, Ioctl(PPCLAIM)), 0);

    // A yield that waits for the port back gives it up when withdrawn.
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), -1);
    ASSERT_EQ(Error(2, Ioctl(PPYIELD)), -1);
    EXPECT_EQ(last.grants.size(), 1U);
    EXPECT_EQ(Error(2, Only(Operation::Withdraw)), EINTR);
    EXPECT_FALSE(last.reply->held);
    EXPECT_EQ(Error(2, Ioctl(PPRSTATUS)), EINVAL);
    EXPECT_TRUE(ppdev.Close(1, 0).empty());
}

TEST_F(PpdevPortTest, AWithdrawalAfterTheGrantFindsThePortHeld) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    ASSERT_EQ(Error(2, Ioctl(PPCLAIM)), -1);
    ASSERT_EQ(ppdev.Close(1, 0).size(), 1U);
    // The signal came after the grant had gone out: the claim has succeeded.
    EXPECT_EQ(Error(2, Only(Operation::Withdraw)), 0);
    EXPECT_TRUE(last.reply->held);
}

TEST_F(PpdevPortTest, PrinterTransfersTouchNoLineAndAreCounted) {
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    port.accesses.clear();
    EXPECT_EQ(Error(1, Transfer(Operation::Write, 5)), 0);
    EXPECT_EQ(Error(1, Transfer(Operation::Read, 5)), EIO);
    EXPECT_EQ(Error(1, Transfer(Operation::Read, 0)), 0);
    EXPECT_TRUE(port.accesses.empty());
    EXPECT_EQ(ppdev.PrinterTransfers(), 2);
}

TEST_F(PpdevPortTest, ExclusiveIsTakenBeforeTheFirstClaimOnly) {
    EXPECT_EQ(Error(1, Ioctl(PPEXCL)), 0);
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    EXPECT_EQ(Error(1, Ioctl(PPEXCL)), 0); // already exclusive: harmless
    // No other descriptor registers beside an exclusive one.
    EXPECT_EQ(Error(2, Ioctl(PPCLAIM)), ENXIO);
    static_cast<void>(ppdev.Close(1, 0));
    ASSERT_EQ(Error(2, Ioctl(PPCLAIM)), 0);
    EXPECT_EQ(Error(2, Ioctl(PPEXCL)), EINVAL);
    EXPECT_EQ(Error(3, Ioctl(PPEXCL)), 0);
    EXPECT_EQ(Error(3, Ioctl(PPCLAIM)), ENXIO); // others are registered
}

TEST_F(PpdevPortTest, ModesPhasesFlagsAndTimeOutAsTheKernelKeepsThem) {
    // Byte mode reads: it starts in the reverse idle phase.
    ASSERT_EQ(Error(1, Ioctl(PPSETMODE, IEEE1284_MODE_BYTE)), 0);
    ASSERT_EQ(Error(1, Ioctl(PPGETPHASE)), 0);
    EXPECT_EQ(Answer<int>(), 5);
    ASSERT_EQ(Error(1, Ioctl(PPSETPHASE, 3)), 0);
    ASSERT_EQ(Error(1, Ioctl(PPGETPHASE)), 0);
    EXPECT_EQ(Answer<int>(), 3);
    ASSERT_EQ(Error(1, Ioctl(PPSETFLAGS, PP_FASTWRITE | 0x03)), 0);
    ASSERT_EQ(Error(1, Ioctl(PPGETFLAGS)), 0);
    EXPECT_EQ(Answer<int>(), PP_FASTWRITE);

    // Kept in jiffies of 4 ms, rounded up, and read back in either layout.
    ASSERT_EQ(Error(1, Ioctl(PPCLAIM)), 0);
    ASSERT_EQ(Error(1, Ioctl(SetTime64, Timeval64{1, 4001})), 0);
    ASSERT_EQ(Error(1, Ioctl(GetTime64)), 0);
    EXPECT_EQ(Answer<Timeval64>(), (Timeval64{1, 8000}));
    ASSERT_EQ(Error(1, Ioctl(SetTime32, Timeval32{0, 1})), 0);
    ASSERT_EQ(Error(1, Ioctl(GetTime32)), 0);
    EXPECT_EQ(Answer<Timeval32>(), (Timeval32{0, 4000}));
    // A refused time-out keeps the one before.
    EXPECT_EQ(Error(1, Ioctl(SetTime64, Timeval64{0, 0})), EINVAL);
    ASSERT_EQ(Error(1, Ioctl(GetTime64)), 0);
    EXPECT_EQ(Answer<Timeval64>(), (Timeval64{0, 4000}));

    // Negotiation: compatibility mode needs no handshake; the module answers no other.
    EXPECT_EQ(Error(1, Ioctl(PPNEGOT, IEEE1284_MODE_COMPAT)), 0);
    EXPECT_EQ(Error(1, Ioctl(PPNEGOT, IEEE1284_MODE_ECP)), EIO);
    EXPECT_EQ(Error(1, Ioctl(PPNEGOT, IEEE1284_MODE_BECP)), ENOSYS);
    ASSERT_EQ(Error(1, Ioctl(PPGETMODE)), 0);
    EXPECT_EQ(Answer<int>(), IEEE1284_MODE_COMPAT);
}

} // namespace
} // namespace veldrin::virtualport
