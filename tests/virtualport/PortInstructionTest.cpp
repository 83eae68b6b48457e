/*
 * Checks the decoder that recognizes x86 port instructions from their machine code. Each row of a
 * table becomes a test of its own, which hands the row's bytes to the decoder and compares every
 * field of the result. A last test gives it bytes that are no port instruction, for which it must
 * return nothing.
 */
#include "virtualport/preload/PortInstruction.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace veldrin::virtualport {
namespace {

using Direction = PortInstruction::Direction;

struct InstructionCase {
    const char* name;
    std::vector<std::uint8_t> code;
    Direction direction;
    int widthBytes;
    // Empty when the port number is in DX instead of in the instruction.
    std::optional<std::uint8_t> immediate;
    bool string;
    // Counts prefixes, opcode and immediate but not the byte after them: 66 E5 40 is 3.
    int lengthBytes;
};

// What <sys/io.h>'s outb and inb compile to, with the wider and the string
// forms that the port refuses, each followed by a byte that is not its own.
const InstructionCase InstructionCases[] = {
    {"OutByteToDx", {0xEE, 0x90}, Direction::Out, 1, std::nullopt, false, 1},
    {"InByteFromDx", {0xEC, 0x90}, Direction::In, 1, std::nullopt, false, 1},
    {"OutByteToImmediate", {0xE6, 0x80, 0x90}, Direction::Out, 1, 0x80, false, 2},
    {"InByteFromImmediate", {0xE4, 0x61, 0x90}, Direction::In, 1, 0x61, false, 2},
    {"OutDoubleWordToDx", {0xEF, 0x90}, Direction::Out, 4, std::nullopt, false, 1},
    {"OutWordToDx", {0x66, 0xEF, 0x90}, Direction::Out, 2, std::nullopt, false, 2},
    {"InWordFromImmediate", {0x66, 0xE5, 0x40}, Direction::In, 2, 0x40, false, 3},
    {"OutByteAfterRexPrefix", {0x40, 0xEE, 0x90}, Direction::Out, 1, std::nullopt, false, 2},
    {"RepOutsByte", {0xF3, 0x6E, 0x90}, Direction::Out, 1, std::nullopt, true, 2},
    {"InsDoubleWord", {0x6D, 0x90}, Direction::In, 4, std::nullopt, true, 1},
};

class DecodeInstruction : public testing::TestWithParam<InstructionCase> {};

TEST_P(DecodeInstruction, GivesDirectionWidthPortAndLength) {
    const auto& expected = GetParam();
    // The decoder gets a pointer without a length, so the code sits in a zero-filled buffer of 16
    // bytes, one more than the longest x86 instruction.
    std::array<std::uint8_t, 16> code{};
    std::copy(expected.code.begin(), expected.code.end(), code.begin());
    const auto decoded = DecodePortInstruction(code.data());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->direction, expected.direction);
    EXPECT_EQ(decoded->widthBytes, expected.widthBytes);
    EXPECT_EQ(decoded->immediate, expected.immediate);
    EXPECT_EQ(decoded->string, expected.string);
    EXPECT_EQ(decoded->lengthBytes, expected.lengthBytes);
}

// gtest needs these names unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(PortInstruction, DecodeInstruction, testing::ValuesIn(InstructionCases),
                         [](const auto& info) { return info.param.name; });

// The prefix 0x66 alone must not be enough: before 0xEF it makes a two-byte port write, before
// 0x90 it does not.
TEST(PortInstruction, OtherInstructionsAreNoPortInstruction) {
    // mov eax, [rax]; a lone operand-size prefix before nop; hlt.
    for (const std::array<std::uint8_t, 16> code :
         {std::array<std::uint8_t, 16>{0x8B, 0x00}, std::array<std::uint8_t, 16>{0x66, 0x90},
          std::array<std::uint8_t, 16>{0xF4}}) {
        EXPECT_FALSE(DecodePortInstruction(code.data()).has_value());
    }
}

} // namespace
} // namespace veldrin::virtualport
