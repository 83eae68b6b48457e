#pragma once

#include "driver/DisplayDriver.h"

namespace veldrin::bench {

// Keeps the last byte of each register, as a port would, and nothing else.
class InMemoryPortWriter final : public PortWriter {
public:
    void PortOut(std::uint16_t port, std::uint8_t value) override {
        (port == DataPort ? data_ : control_) = value;
    }

private:
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
};

} // namespace veldrin::bench
