#include "virtualport/preload/PortInstruction.h"

namespace veldrin::virtualport {

namespace {

constexpr std::uint8_t OperandSizePrefix = 0x66;
constexpr std::uint8_t RepPrefix = 0xF3; // before ins and outs
constexpr int LongestInstruction = 15;

bool IsRexPrefix(std::uint8_t byte) {
    return (byte & 0xF0) == 0x40;
}

} // namespace

std::optional<PortInstruction> DecodePortInstruction(const std::uint8_t* code) {
    int length = 0;
    bool wordOperand = false;
    while (length < LongestInstruction - 1 &&
           (code[length] == OperandSizePrefix || code[length] == RepPrefix ||
            IsRexPrefix(code[length]))) {
        wordOperand = wordOperand || code[length] == OperandSizePrefix;
        ++length;
    }
    const std::uint8_t opcode = code[length++];
    PortInstruction instruction;
    // The low bit of every form selects the byte (0) or the wider operand (1),
    // 16 bits under the operand-size prefix, else 32.
    const bool wide = (opcode & 0x01) != 0;
    instruction.widthBytes = !wide ? 1 : (wordOperand ? 2 : 4);
    switch (opcode & 0xFE) {
    case 0xEC: // in al/ax/eax, dx
        instruction.direction = PortInstruction::Direction::In;
        break;
    case 0xEE: // out dx, al/ax/eax
        instruction.direction = PortInstruction::Direction::Out;
        break;
    case 0xE4: // in al/ax/eax, imm8
        instruction.direction = PortInstruction::Direction::In;
        instruction.immediate = code[length++];
        break;
    case 0xE6: // out imm8, al/ax/eax
        instruction.direction = PortInstruction::Direction::Out;
        instruction.immediate = code[length++];
        break;
    case 0x6C: // ins
        instruction.direction = PortInstruction::Direction::In;
        instruction.string = true;
        break;
    case 0x6E: // outs
        instruction.direction = PortInstruction::Direction::Out;
        instruction.string = true;
        break;
    default:
        return std::nullopt;
    }
    instruction.lengthBytes = length;
    return instruction;
}

} // namespace veldrin::virtualport
