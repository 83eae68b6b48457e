/*
 * Pins down the exact system calls the port writer makes when it binds, writes, reads, retries and
 * is destroyed. Tests build a writer over the fixture's fake kernel, drive it through PortOut and
 * PortIn, and compare the kernel's log with a full list of expected calls. The first successful
 * open yields descriptor 3, which is why that number recurs. Because whole lists are compared, an
 * additional or reordered call in the writer fails a test even if its effect is harmless.
 */
#include "tests/platform/linux/FakeParportKernel.h"

#include "driver/OperationStopped.h"
#include "driver/PortRegisters.h"
#include "platform/linux/PortError.h"
#include "platform/linux/PpdevPortWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace veldrin::testing {
namespace {

class PpdevPortWriterTest : public ::testing::Test {
protected:
    // Returns a pointer so that a test can destroy the writer at a chosen point and then look at
    // the calls its destructor made.
    std::unique_ptr<PpdevPortWriter> MakeWriter(const char* device = TestDevice) {
        return std::make_unique<PpdevPortWriter>(device, kernel.SystemCalls());
    }

    FakeParportKernel kernel;
};

TEST_F(PpdevPortWriterTest, NeverWrittenTouchesNoDevice) {
    auto writer = MakeWriter();
    EXPECT_TRUE(kernel.Calls().empty()) << "constructed";
    writer.reset();
    EXPECT_TRUE(kernel.Calls().empty()) << "destroyed";
}

TEST_F(PpdevPortWriterTest, FirstWriteOpensAndClaimsSharedThenWrites) {
    auto writer = MakeWriter("/dev/parport1");
    // A device other than the default shows that the path given to the constructor is the one
    // opened.
    writer->PortOut(DataPort, 0x38);
    // The whole transcript: no PPEXCL before the claim.
    const std::vector<SystemCall> expected{OpenCall("/dev/parport1"), ClaimCall(3),
                                           WriteDataCall(3, 0x38)};
    EXPECT_EQ(kernel.Calls(), expected);
}

TEST_F(PpdevPortWriterTest, EachWriteIsOneIoctlCarryingTheValueUnchanged) {
    auto writer = MakeWriter();
    writer->PortOut(DataPort, 0x00);
    // The first write also opens and claims, so the log holds three calls at this point. The
    // comparison below skips them and sees only the later writes.
    const auto bound = kernel.Calls().size();

    struct Write {
        std::uint16_t port;
        std::uint8_t value;
    };
    // The control values must have bit 0x20 clear: with it set, a write would be split into a
    // direction change and a control byte without that bit.
    const std::vector<Write> writes{
        {DataPort, 0xFF},
        {DataPort, 0xA5},
        {ControlPort, ControlInstructionRest},
        {ControlPort, ControlInstructionPulse},
        {ControlPort, ControlDataRest},
        {ControlPort, ControlDataPulse},
        {ControlPort, ControlPark},
        {DataPort, 0x00},
    };
    std::vector<SystemCall> expected;
    for (const auto& write : writes) {
        writer->PortOut(write.port, write.value);
        expected.push_back(write.port == DataPort ? WriteDataCall(3, write.value)
                                                  : WriteControlCall(3, write.value));
    }
    const std::vector<SystemCall> made(kernel.Calls().begin() + bound, kernel.Calls().end());
    EXPECT_EQ(made, expected);
}

TEST_F(PpdevPortWriterTest, ReadsTakeTheRegistersAndBitFiveTurnsTheDataLinesThroughPpdatadir) {
    auto writer = MakeWriter();
    // The two answers differ, so a read that took the wrong register would show.
    kernel.AnswerReads(0x5A, 0x7F);
    EXPECT_EQ(writer->PortIn(StatusPort), 0x7F); // the first call claims the port, read or write
    // 0x29 is 0x20 + 0x09: bit 0x20 goes out first as PPDATADIR 1, and the control register then
    // gets 0x09.
    writer->PortOut(ControlPort, 0x29);          // R/W high, the data lines to input
    // Bit 0x20 is still set, so the direction is not sent again and only 0x08 is written.
    writer->PortOut(ControlPort, 0x28);
    EXPECT_EQ(writer->PortIn(DataPort), 0x5A);
    // Bit 0x20 is now clear, so PPDATADIR 0 comes before the 0x0B.
    writer->PortOut(ControlPort, 0x0B); // back to output
    const std::vector<SystemCall> expected{OpenCall(),
                                           ClaimCall(3),
                                           ReadStatusCall(3),
                                           DataDirectionCall(3, 1),
                                           WriteControlCall(3, 0x09),
                                           WriteControlCall(3, 0x08),
                                           ReadDataCall(3),
                                           DataDirectionCall(3, 0),
                                           WriteControlCall(3, 0x0B)};
    EXPECT_EQ(kernel.Calls(), expected);
    // This comes after the comparison of the log; the control register can be written but not read
    // back.
    EXPECT_THROW(static_cast<void>(writer->PortIn(ControlPort)), std::invalid_argument);
}

TEST_F(PpdevPortWriterTest, DestructionReleasesThenCloses) {
    auto writer = MakeWriter();
    writer->PortOut(ControlPort, ControlPark);
    writer.reset();
    const std::vector<SystemCall> expected{OpenCall(), ClaimCall(3), WriteControlCall(3, 0x0B),
                                           ReleaseCall(3), CloseCall(3)};
    EXPECT_EQ(kernel.Calls(), expected);
}

// A signal other than the claim's timer cuts the claim short: it is made
// again under the same timer, which is gone before the first write.
TEST_F(PpdevPortWriterTest, InterruptedClaimIsMadeAgain) {
    // Each queued failure ends one claim, so the third claim succeeds.
    kernel.FailNext("PPCLAIM", EINTR);
    kernel.FailNext("PPCLAIM", EINTR);
    auto writer = MakeWriter();
    writer->PortOut(DataPort, 0x01);
    const std::vector<SystemCall> expected{OpenCall(), ClaimCall(3), ClaimCall(3), ClaimCall(3),
                                           WriteDataCall(3, 0x01)};
    EXPECT_EQ(kernel.Calls(), expected);
    // A single entry shows that the retries did not start the three seconds afresh.
    EXPECT_EQ(kernel.TimersStarted(),
              std::vector<std::chrono::milliseconds>{std::chrono::seconds{3}});
    EXPECT_EQ(kernel.TimersRunning(), 0);
}

TEST_F(PpdevPortWriterTest, ClosingSignalEndsTheClaimsWaitWithNothingWritten) {
    kernel.FailNext("PPCLAIM", EINTR); // the closing signal cuts the claim short
    auto writer = MakeWriter();
    // The condition turns true once the log holds two calls, the open and the claim. Asked before
    // the claim it is still false, so the claim is made; asked after the interruption it is true,
    // and the writer stops instead of claiming again.
    writer->StopClaimingWhen([this] { return kernel.Calls().size() >= 2; });

    EXPECT_THROW(writer->PortOut(DataPort, 0x01), OperationStopped);
    const std::vector<SystemCall> expected{OpenCall(), ClaimCall(3), CloseCall(3)};
    EXPECT_EQ(kernel.Calls(), expected);
    EXPECT_EQ(kernel.TimersRunning(), 0);
    writer.reset();
    EXPECT_EQ(kernel.Calls(), expected); // nothing claimed, nothing to release
}

// A bind that fails leaves nothing open, and the next write starts the bind
// over from the open.
struct FailedBind {
    const char* name;
    const char* failingCall;
    int error;
    std::vector<SystemCall> expected; // the failed write, the retried write, destruction

    // gtest lists a case by its name, not by its bytes.
    friend void PrintTo(const FailedBind& bind, std::ostream* out) { *out << bind.name; }
};

// Joins the parameter interface to the existing fixture, so the retry test keeps its kernel and
// MakeWriter.
class PpdevPortWriterRetryTest : public PpdevPortWriterTest,
                                 public ::testing::WithParamInterface<FailedBind> {};

TEST_P(PpdevPortWriterRetryTest, NextWriteBindsAgain) {
    kernel.FailNext(GetParam().failingCall, GetParam().error);
    auto writer = MakeWriter();
    EXPECT_THROW(writer->PortOut(DataPort, 0x30), PortError);
    // The queued failure was used up by the first write, so this one can bind.
    writer->PortOut(DataPort, 0x30);
    writer.reset();
    EXPECT_EQ(kernel.Calls(), GetParam().expected);
}

// A failed open uses up no descriptor, so the retry gets 3. After a failed claim, 3 has been
// handed out and closed, and the fake does not reuse numbers, so the retry runs on 4.
INSTANTIATE_TEST_SUITE_P(
    , PpdevPortWriterRetryTest,
    ::testing::Values(FailedBind{"AfterFailedOpen",
                                 "open",
                                 ENOENT,
                                 {OpenCall(), OpenCall(), ClaimCall(3), WriteDataCall(3, 0x30),
                                  ReleaseCall(3), CloseCall(3)}},
                      FailedBind{"AfterFailedClaim",
                                 "PPCLAIM",
                                 ENXIO,
                                 {OpenCall(), ClaimCall(3), CloseCall(3), OpenCall(), ClaimCall(4),
                                  WriteDataCall(4, 0x30), ReleaseCall(4), CloseCall(4)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A port other than the two registers is refused before any system call,
// whether or not the device is bound yet.
TEST_F(PpdevPortWriterTest, OtherPortsAreRefusedWithoutTouchingTheDevice) {
    // Among these are the direct neighbours 0x379 and 0x37B and both ends of the 16-bit range.
    const std::vector<std::uint16_t> others{0x379, 0x000, 0x278, 0x37B, 0xFFFF};
    auto writer = MakeWriter();
    for (const auto port : others) {
        // The port appears in decimal in a failure message: 0x379 reads as 889.
        EXPECT_THROW(writer->PortOut(port, 0x00), std::invalid_argument) << port;
    }
    EXPECT_TRUE(kernel.Calls().empty());

    writer->PortOut(DataPort, 0x00);
    const auto bound = kernel.Calls().size();
    for (const auto port : others) {
        EXPECT_THROW(writer->PortOut(port, 0x00), std::invalid_argument) << port;
    }
    // An unchanged count shows that a bound device is not touched either.
    EXPECT_EQ(kernel.Calls().size(), bound);
}

} // namespace
} // namespace veldrin::testing
