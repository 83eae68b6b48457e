#pragma once

#include <cstdint>
#include <optional>

namespace veldrin::virtualport {

// An x86 in or out instruction as the processor met it at a fault: which way
// it moves data, how wide, where the port number comes from and how many
// bytes to step over.
struct PortInstruction {
    enum class Direction : std::uint8_t { In, Out };
    Direction direction = Direction::Out;
    int widthBytes = 1;                    // 1 (AL), 2 (AX) or 4 (EAX)
    std::optional<std::uint8_t> immediate; // the port in the instruction, else DX
    bool string = false;                   // ins/outs, which move memory
    int lengthBytes = 1;
};

// Decodes the instruction at `code`, which must be readable for 15 bytes (the
// longest x86 instruction): ec/ed in from DX, ee/ef out to DX, e4/e5 NN in from
// port NN, e6/e7 NN out to it, 6c-6f the string forms, after any operand-size
// (66) or REX prefixes. Anything else is no port instruction.
[[nodiscard]] std::optional<PortInstruction> DecodePortInstruction(const std::uint8_t* code);

} // namespace veldrin::virtualport
