#include "tests/virtualport/windows-libraries/LoadedLibrary.h"
#include "tests/virtualport/windows-libraries/PipeServer.h"

#include "virtualport/wire/PortCall.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace veldrin::virtualport {
namespace {

using WriteRoutine = void(WINAPI*)(ULONG port, ULONG value);
using ReadRoutine = ULONG(WINAPI*)(ULONG port);
using BufferRoutine = void(WINAPI*)(ULONG port, void* buffer, ULONG count);
using ChangeRoutine = void(WINAPI*)(ULONG port, ULONG argument);
using TestRoutine = ULONG(WINAPI*)(ULONG port, ULONG argument);
using QuestionRoutine = ULONG(WINAPI*)();

// The data register's address in the argument's low 16 bits, with high bits
// that a routine taking the address as a ULONG drops, as the 16-bit port
// address of the x86 IN and OUT instructions does.
constexpr ULONG PortArgument = 0xABCD0378;
constexpr std::uint16_t Port = 0x378;
// Every byte with its top bit set, so a byte widened with its sign shows.
constexpr std::uint32_t Value = 0x89ABCDEF;
constexpr std::uint32_t Answer = 0xFEDCBA98;
constexpr ULONG ItemCount = 3;

std::uint32_t LowBytes(std::uint32_t value, std::uint8_t width) {
    return width >= 4 ? value : value & ((1u << (8 * width)) - 1);
}

// A read or a write the library is to send.
struct Expected {
    CallKind kind;
    std::uint8_t width;
    std::uint32_t value; // a write's
};

// The calls `row`'s routine made, called once through the library as its
// operation says, and what it returned or read into its buffer.
struct Made {
    std::vector<PortCall> calls; // without Hello
    std::uint32_t returned = 0;
    std::vector<std::uint8_t> before; // a buffer routine's buffer as handed to it
    std::vector<std::uint8_t> buffer; // and as it left it
};

Made Call(const RoutineRow& row, ULONG argument = 0, std::uint32_t answer = Answer) {
    PipeServer server(answer);
    EXPECT_TRUE(server.Serving()) << "another program serves the libraries' pipe";
    Made made;
    {
        const LoadedLibrary library(row.library);
        switch (row.operation) {
        case RoutineOperation::Write:
            if (const auto routine = library.Find<WriteRoutine>(row.name)) {
                routine(PortArgument, Value);
            }
            break;
        case RoutineOperation::Read:
            if (const auto routine = library.Find<ReadRoutine>(row.name)) {
                made.returned = routine(PortArgument);
            }
            break;
        case RoutineOperation::WriteBuffer:
        case RoutineOperation::ReadBuffer:
            // Room for one item more than asked, which must stay as it is.
            for (unsigned i = 0; i < (ItemCount + 1) * row.width; ++i) {
                made.before.push_back(static_cast<std::uint8_t>(0x11 * (i + 1)));
            }
            made.buffer = made.before;
            if (const auto routine = library.Find<BufferRoutine>(row.name)) {
                routine(PortArgument, made.buffer.data(), ItemCount);
            }
            break;
        case RoutineOperation::ChangeByte:
            if (const auto routine = library.Find<ChangeRoutine>(row.name)) {
                routine(PortArgument, argument);
            }
            break;
        case RoutineOperation::TestBit:
            if (const auto routine = library.Find<TestRoutine>(row.name)) {
                made.returned = routine(PortArgument, argument);
            }
            break;
        case RoutineOperation::Question:
            if (const auto routine = library.Find<QuestionRoutine>(row.name)) {
                made.returned = routine();
            }
            break;
        }
        EXPECT_TRUE(library.Exports(row.name))
            << LibraryName(row.library) << " does not export " << row.name;
    }
    const std::vector<PortCall> calls = server.Calls();
    if (calls.empty()) {
        return made;
    }
    // First the library's greeting: its name and the counter's frequency,
    // by which the simulator reads every call's tick.
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(calls.front().kind, CallKind::Hello);
    EXPECT_EQ(calls.front().library, row.library);
    EXPECT_EQ(calls.front().tick, frequency.QuadPart);
    made.calls.assign(calls.begin() + 1, calls.end());
    return made;
}

// Each call through `row`'s routine, to the data register, in order, at
// rising times.
void ExpectCalls(const RoutineRow& row, const std::vector<PortCall>& calls,
                 const std::vector<Expected>& expected) {
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(calls[i].kind, expected[i].kind);
        EXPECT_EQ(calls[i].library, row.library);
        EXPECT_STREQ(RoutineName(calls[i].routine), row.name);
        EXPECT_EQ(calls[i].width, expected[i].width);
        EXPECT_EQ(calls[i].port, Port);
        EXPECT_EQ(calls[i].value, expected[i].value);
        if (i > 0) {
            EXPECT_LE(calls[i - 1].tick, calls[i].tick);
        }
    }
}

// The items of a buffer of `width`-byte items, lowest byte first.
std::uint32_t Item(const std::vector<std::uint8_t>& buffer, std::uint8_t width, unsigned index) {
    std::uint32_t item = 0;
    for (unsigned byte = 0; byte < width; ++byte) {
        item |= std::uint32_t{buffer[index * width + byte]} << (8 * byte);
    }
    return item;
}

// Every routine of the table, called as its row says, makes the calls its
// row says, under its own name, with its width; a read gives back the
// simulator's answer. The bit routines' values are the next test's.
TEST(EmulatedLibraryRoutines, EachCallsThePortAsItsRowSays) {
    for (const RoutineRow& row : RoutineTable) {
        SCOPED_TRACE(row.name);
        const Made made = Call(row);
        const std::uint8_t width = row.width;
        switch (row.operation) {
        case RoutineOperation::Write:
            ExpectCalls(row, made.calls, {{CallKind::Write, width, LowBytes(Value, width)}});
            break;
        case RoutineOperation::Read:
            ExpectCalls(row, made.calls, {{CallKind::Read, width, 0}});
            EXPECT_EQ(LowBytes(made.returned, width), LowBytes(Answer, width));
            break;
        case RoutineOperation::WriteBuffer: {
            std::vector<Expected> writes;
            for (unsigned i = 0; i < ItemCount; ++i) {
                writes.push_back({CallKind::Write, width, Item(made.before, width, i)});
            }
            ExpectCalls(row, made.calls, writes);
            EXPECT_EQ(made.buffer, made.before);
            break;
        }
        case RoutineOperation::ReadBuffer:
            ExpectCalls(row, made.calls,
                        std::vector<Expected>(ItemCount, {CallKind::Read, width, 0}));
            for (unsigned i = 0; i < ItemCount; ++i) {
                EXPECT_EQ(Item(made.buffer, width, i), LowBytes(Answer, width)) << "item " << i;
            }
            EXPECT_EQ(Item(made.buffer, width, ItemCount), Item(made.before, width, ItemCount))
                << "the item after the last was written";
            break;
        case RoutineOperation::ChangeByte: {
            // The byte written back is the next test's.
            const std::uint32_t written = made.calls.size() == 2 ? made.calls[1].value : 0;
            ExpectCalls(row, made.calls, {{CallKind::Read, 1, 0}, {CallKind::Write, 1, written}});
            break;
        }
        case RoutineOperation::TestBit:
            ExpectCalls(row, made.calls, {{CallKind::Read, 1, 0}});
            break;
        case RoutineOperation::Question:
            ExpectCalls(row, made.calls, {});
            break;
        }
    }
}

// The bit routines of io.dll on a byte read back as 1010 0101: the byte each
// writes back, or the bit GetPortBit returns. A bit number counts modulo 8;
// a shift's incoming bit is set by any value but 0.
struct BitCase {
    Routine routine;
    ULONG argument;
    std::uint8_t result;
};

constexpr std::uint8_t ReadBack = 0xA5;

constexpr BitCase BitCases[] = {
    {Routine::SetPortBit, 3, 0xAD},     {Routine::SetPortBit, 11, 0xAD},
    {Routine::SetPortBit, 0, 0xA5},     {Routine::ClrPortBit, 0, 0xA4},
    {Routine::ClrPortBit, 1, 0xA5},     {Routine::NotPortBit, 7, 0x25},
    {Routine::NotPortBit, 1, 0xA7},     {Routine::RightPortShift, 1, 0xD2},
    {Routine::RightPortShift, 2, 0xD2}, {Routine::RightPortShift, 0, 0x52},
    {Routine::LeftPortShift, 1, 0x4B},  {Routine::LeftPortShift, 0, 0x4A},
    {Routine::GetPortBit, 2, 1},        {Routine::GetPortBit, 1, 0},
    {Routine::GetPortBit, 15, 1},
};

TEST(EmulatedLibraryRoutines, BitRoutinesChangeTheByteReadBack) {
    for (const BitCase& test : BitCases) {
        const RoutineRow& row = RowOf(test.routine);
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(test.argument));
        // Above the byte, bits the library must not take for the port's.
        const Made made = Call(row, test.argument, 0xFFFFFF00u | ReadBack);
        if (row.operation == RoutineOperation::TestBit) {
            ExpectCalls(row, made.calls, {{CallKind::Read, 1, 0}});
            EXPECT_EQ(made.returned & 0xFFFF, test.result);
        } else {
            ExpectCalls(row, made.calls,
                        {{CallKind::Read, 1, 0}, {CallKind::Write, 1, test.result}});
        }
    }
}

} // namespace
} // namespace veldrin::virtualport
