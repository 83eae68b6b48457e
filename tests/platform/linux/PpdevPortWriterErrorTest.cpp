/*
 * Checks what a failing port writer tells the user and which system calls it makes around the
 * failure. Each test queues an error in the fake kernel, or has the port held, then drives a write
 * or read and compares the exception's whole text. The table-driven test and the held-port test
 * also compare the kernel's log, which shows whether the device was closed again. The kernel has
 * to be set up before the first write, since that write opens and claims the device.
 */
#include "tests/platform/linux/FakeParportKernel.h"

#include "driver/PortRegisters.h"
#include "platform/linux/PortError.h"
#include "platform/linux/PpdevPortWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace veldrin::testing {
namespace {

// What the user reads when the first write fails at one step, and the calls
// that were made: after a failed claim the device is closed again.
struct FailureCase {
    const char* name;
    // The key given to FailNext, so it has to be spelled as the fake kernel records the call.
    const char* failingCall;
    int error;
    std::uint16_t port; // the register the first write goes to
    std::string message;
    // The log up to the moment the exception is caught, with the failing call included.
    std::vector<SystemCall> calls;

    // gtest lists a case by its name, not by its bytes.
    friend void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }
};

class PpdevPortWriterErrorTest : public ::testing::TestWithParam<FailureCase> {
protected:
    // As a fixture member it outlives the writer, which is local to the test body and still makes
    // calls when destroyed.
    FakeParportKernel kernel;
};

TEST_P(PpdevPortWriterErrorTest, FailureNamesDeviceReasonAndRemedy) {
    const FailureCase& failure = GetParam();
    kernel.FailNext(failure.failingCall, failure.error);
    PpdevPortWriter writer(TestDevice, kernel.SystemCalls());
    try {
        // 0x0F has bit 0x20 clear, so a write to the control register needs no PPDATADIR first and
        // goes out as 0x0F unchanged.
        writer.PortOut(failure.port, 0x0F);
        ADD_FAILURE() << "the write did not fail";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), failure.message);
    }
    // The writer is still alive here, so the release and close of its destruction are not in the
    // log. This is why the cases with a failed register write end at that write.
    EXPECT_EQ(kernel.Calls(), failure.calls);
}

// Each remedy starts with a space because it is appended straight after the full stop of the
// reason.
const std::string LoadModules =
    " Load the parport_pc and ppdev modules (sudo modprobe parport_pc ppdev).";
const std::string PortWentAway =
    " The parallel port went away while the panel was using it: its driver was unloaded or its "
    "adapter removed. Check the port (dmesg | grep parport), then start Veldrin again.";
const std::string JoinLpGroup =
    " Add your user to the lp group (sudo adduser $USER lp), then log out and in again.";

// The remedy depends on the step as well as the error. ENODEV from open advises loading the
// modules, but from a claim or a register write it says that the port went away. ENXIO from open
// also advises the modules, while from a claim it means that no port is behind the device. Errors
// such as EMFILE, EIO and EINVAL give the reason alone. A failed open has nothing to close, and a
// failed claim closes descriptor 3. The empty first argument leaves the test names without a
// prefix.
INSTANTIATE_TEST_SUITE_P(
    , PpdevPortWriterErrorTest,
    ::testing::Values(
        FailureCase{"OpenNoNode",
                    "open",
                    ENOENT,
                    DataPort,
                    "Cannot open /dev/parport0: No such file or directory." + LoadModules,
                    {OpenCall()}},
        FailureCase{"OpenNoDriver",
                    "open",
                    ENODEV,
                    DataPort,
                    "Cannot open /dev/parport0: No such device." + LoadModules,
                    {OpenCall()}},
        FailureCase{"OpenNodeWithoutDriver",
                    "open",
                    ENXIO,
                    DataPort,
                    "Cannot open /dev/parport0: No such device or address." + LoadModules,
                    {OpenCall()}},
        FailureCase{"OpenNotInGroup",
                    "open",
                    EACCES,
                    ControlPort,
                    "Cannot open /dev/parport0: Permission denied." + JoinLpGroup,
                    {OpenCall()}},
        FailureCase{"OpenNotPermitted",
                    "open",
                    EPERM,
                    ControlPort,
                    "Cannot open /dev/parport0: Operation not permitted." + JoinLpGroup,
                    {OpenCall()}},
        FailureCase{"OpenOther",
                    "open",
                    EMFILE,
                    DataPort,
                    "Cannot open /dev/parport0: Too many open files.",
                    {OpenCall()}},
        FailureCase{"ClaimNoPortBehind",
                    "PPCLAIM",
                    ENXIO,
                    DataPort,
                    "Cannot claim the parallel port through /dev/parport0: No such device or "
                    "address. There is no parallel port behind this device: check that the port "
                    "is enabled in the BIOS setup and that the parport_pc module has found it "
                    "(dmesg | grep parport).",
                    {OpenCall(), ClaimCall(3), CloseCall(3)}},
        FailureCase{"ClaimOther",
                    "PPCLAIM",
                    EINVAL,
                    DataPort,
                    "Cannot claim the parallel port through /dev/parport0: Invalid argument.",
                    {OpenCall(), ClaimCall(3), CloseCall(3)}},
        FailureCase{"WriteData",
                    "PPWDATA",
                    EIO,
                    DataPort,
                    "Cannot write the data register (0x378) through /dev/parport0: "
                    "Input/output error.",
                    {OpenCall(), ClaimCall(3), WriteDataCall(3, 0x0F)}},
        FailureCase{"WriteDataPortGone",
                    "PPWDATA",
                    ENODEV,
                    DataPort,
                    "Cannot write the data register (0x378) through /dev/parport0: No such "
                    "device." +
                        PortWentAway,
                    {OpenCall(), ClaimCall(3), WriteDataCall(3, 0x0F)}},
        FailureCase{"WriteControlPortGone",
                    "PPWCONTROL",
                    ENODEV,
                    ControlPort,
                    "Cannot write the control register (0x37A) through /dev/parport0: No such "
                    "device." +
                        PortWentAway,
                    {OpenCall(), ClaimCall(3), WriteControlCall(3, 0x0F)}},
        FailureCase{"ClaimPortGone",
                    "PPCLAIM",
                    ENODEV,
                    DataPort,
                    "Cannot claim the parallel port through /dev/parport0: No such device." +
                        PortWentAway,
                    {OpenCall(), ClaimCall(3), CloseCall(3)}},
        FailureCase{"WriteControl",
                    "PPWCONTROL",
                    EINVAL,
                    ControlPort,
                    "Cannot write the control register (0x37A) through /dev/parport0: "
                    "Invalid argument.",
                    {OpenCall(), ClaimCall(3), WriteControlCall(3, 0x0F)}}),
    [](const auto& info) { return std::string(info.param.name); });

// While another holder keeps the port, the claim blocks until its timer cuts
// it short after three seconds; a signal before that only makes it claim
// again. Then the user reads who may hold the port and what to do, and the
// device is closed.
TEST(PpdevPortWriterBusyPortTest, HeldPortGivesUpAfterThreeSecondsAndSaysItIsInUse) {
    FakeParportKernel kernel;
    // The first claim takes this queued EINTR and leaves the timer's flag unset, so the writer
    // claims again. The second claim finds the queue empty and the port held, so the fake sets the
    // flag and returns EINTR once more, and now the writer gives up.
    kernel.FailNext("PPCLAIM", EINTR);
    kernel.HoldPort();
    PpdevPortWriter writer(TestDevice, kernel.SystemCalls());
    try {
        writer.PortOut(ControlPort, ControlPark);
        ADD_FAILURE() << "the write did not fail";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot claim the parallel port through /dev/parport0: another program has "
                  "held it for 3 seconds, a printer job or a second Veldrin panel perhaps. Wait "
                  "until the printing has ended, or close the program that holds the port "
                  "(fuser -v /dev/parport0 names it), then start Veldrin again.");
    }
    // There is no release between the second claim and the close, because the port was never
    // obtained.
    const std::vector<SystemCall> expected{OpenCall(), ClaimCall(3), ClaimCall(3), CloseCall(3)};
    EXPECT_EQ(kernel.Calls(), expected);
    // One entry for two claims: the retry runs under the first timer, so interruptions do not
    // lengthen the three seconds. The fake only notes the duration, and the test does not wait for
    // it.
    EXPECT_EQ(kernel.TimersStarted(),
              std::vector<std::chrono::milliseconds>{std::chrono::seconds{3}});
    // The timer has to be gone even though the claim ended in an exception.
    EXPECT_EQ(kernel.TimersRunning(), 0);
}

TEST(PpdevPortWriterAddressTest, OtherPortNamesItAndTheTwoRegisters) {
    FakeParportKernel kernel;
    PpdevPortWriter writer(TestDevice, kernel.SystemCalls());
    try {
        // 0x379 lies between the two writable registers, 0x378 and 0x37A. The refusal is a
        // std::invalid_argument, not a PortError, so the handler here differs from that of the
        // other tests.
        writer.PortOut(0x379, 0x00);
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Port 0x379 cannot be written through /dev/parport0: only the data register "
                  "0x378 and the control register 0x37A are wired to the display.");
    }
}

// Covers the steps that only reading needs: turning the data lines round, and the read itself.
TEST(PpdevPortWriterReadErrorTest, ATurnOfTheDataLinesOrAReadThatFailsNamesItsStep) {
    struct Case {
        const char* failingCall;
        int error;
        std::string message;
    };
    const Case cases[] = {
        {"PPDATADIR", ENODEV,
         "Cannot turn the data lines (0x378) to input or back through /dev/parport0: No such "
         "device." +
             PortWentAway},
        {"PPRDATA", EIO,
         "Cannot read the data register (0x378) through /dev/parport0: Input/output error."},
    };
    for (const Case& c : cases) {
        // A new kernel for each case starts with an empty log and no leftover failures.
        FakeParportKernel kernel;
        kernel.FailNext(c.failingCall, c.error);
        PpdevPortWriter writer(TestDevice, kernel.SystemCalls());
        try {
            // 0x29 is 0x20 + 0x09, and the set bit 0x20 makes the writer issue PPDATADIR before
            // the control write. The first case therefore throws here, while the second gets past
            // this line and fails in PortIn.
            writer.PortOut(ControlPort, 0x29);
            // The cast drops the result on purpose, as only the exception matters.
            static_cast<void>(writer.PortIn(DataPort));
            ADD_FAILURE() << c.failingCall << " did not fail";
        } catch (const PortError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

} // namespace
} // namespace veldrin::testing
