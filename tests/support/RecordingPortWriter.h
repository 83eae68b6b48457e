#pragma once

#include "tests/support/VirtualCounter.h"

#include "driver/PortRegisters.h"
#include "driver/PortWriter.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace veldrin::testing {

struct PortWrite {
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    std::int64_t tick = 0; // the virtual counter's tick when the write was made

    friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

std::ostream& operator<<(std::ostream& out, const PortWrite& write);

// Logs every write with the virtual time it happened. Reading the time does
// not advance the counter, so recording changes no wait.
class RecordingPortWriter : public PortWriter {
public:
    explicit RecordingPortWriter(const VirtualCounter& counter) : counter_(counter) {}

    void PortOut(std::uint16_t port, std::uint8_t value) override {
        if (failure_) {
            failure_(writes_.size());
        }
        writes_.push_back({port, value, counter_.Now()});
    }

    [[nodiscard]] const std::vector<PortWrite>& Writes() const { return writes_; }
    void Clear() { writes_.clear(); }

    // Called before each write with the number of writes so far; it may throw
    // to stand for a port that fails.
    void FailWith(std::function<void(std::size_t)> failure) { failure_ = std::move(failure); }

private:
    const VirtualCounter& counter_;
    std::vector<PortWrite> writes_;
    std::function<void(std::size_t)> failure_;
};

} // namespace veldrin::testing
