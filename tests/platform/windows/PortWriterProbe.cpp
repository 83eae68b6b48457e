// A small program over the real port writer for the loading tests: it makes
// six writes through whichever port library Windows' loader finds for it,
// and prints "wrote 6", or the writer's error and ends with status 1.
#include "driver/PortRegisters.h"
#include "platform/windows/PortLibraryError.h"
#include "platform/windows/PortLibraryWriter.h"

#include <cstdio>

int main() {
    using namespace veldrin;
    struct Write {
        std::uint16_t port;
        std::uint8_t value;
    };
    // Bytes with the top bit set and clear: a byte must reach the routine
    // with its eight bits, not widened with a sign.
    constexpr Write writes[] = {
        {DataPort, 0x00}, {DataPort, 0xFF},           {DataPort, 0x80},
        {DataPort, 0x7F}, {ControlPort, ControlPark}, {ControlPort, ControlInstructionRest},
    };
    try {
        PortLibraryWriter writer;
        for (const Write& write : writes) {
            writer.PortOut(write.port, write.value);
        }
    } catch (const PortLibraryError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("wrote %u\n", static_cast<unsigned>(sizeof writes / sizeof writes[0]));
    return 0;
}
