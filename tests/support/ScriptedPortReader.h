#pragma once

#include "tests/support/RecordingPortWriter.h"
#include "tests/support/VirtualCounter.h"

#include "driver/PortReader.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace veldrin::testing {

// A port that reads what the test says: `answer` is given the register and
// the number of reads made so far. Each read is kept with its virtual time,
// and also marked in the port writer's record as a write of `ReadMark` to the
// register, so one list shows the order of writes and reads.
class ScriptedPortReader : public PortReader {
public:
    static constexpr std::uint16_t ReadMark = 0x100;

    using Answer = std::function<std::uint8_t(std::uint16_t port, std::size_t reads)>;

    ScriptedPortReader(RecordingPortWriter& writer, Answer answer)
        : writer_(writer), answer_(std::move(answer)) {}

    std::uint8_t PortIn(std::uint16_t port) override {
        const std::uint8_t value = answer_(port, reads_++);
        writer_.PortOut(static_cast<std::uint16_t>(ReadMark + port), value);
        return value;
    }

    [[nodiscard]] std::size_t Reads() const { return reads_; }

private:
    RecordingPortWriter& writer_;
    Answer answer_;
    std::size_t reads_ = 0;
};

} // namespace veldrin::testing
