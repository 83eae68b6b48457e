#pragma once

#include "module/EmulatedModule.h"

#include "driver/HighResolutionCounter.h"
#include "driver/PortRegisters.h"

#include <cstddef>
#include <cstdint>

namespace veldrin::bench {

// A counter that moves 50 us at every reading, so every write the emulator
// sees keeps the bus timing and its checker takes the path a correct driver
// takes. The reading itself costs one virtual call, like the real counter's
// minus the clock read.
class SteppingCounter final : public HighResolutionCounter {
public:
    bool QueryPerformanceFrequency(std::int64_t* frequency) override {
        *frequency = 1'000'000'000;
        return true;
    }
    bool QueryPerformanceCounter(std::int64_t* count) override {
        now_ += 50'000;
        *count = now_;
        return true;
    }

private:
    std::int64_t now_ = 100'000'000; // well past the module's power-on time
};

// One character after another through data strobes to the emulated module,
// a port write at each call: the data byte, then RS to data, E high, E low.
class EmulatedStrobes {
public:
    void WriteNext() {
        struct Write {
            std::uint16_t port;
            std::uint8_t value;
        };
        static constexpr Write Strobe[4] = {{DataPort, 'A'},
                                            {ControlPort, ControlDataRest},
                                            {ControlPort, ControlDataPulse},
                                            {ControlPort, ControlDataRest}};
        const Write& write = Strobe[step_ & 3];
        port_.PortOut(write.port, write.value);
        ++step_;
    }

private:
    SteppingCounter counter_;
    module::EmulatedModule module_{counter_};
    PortWriter& port_ = module_.Port();
    std::size_t step_ = 0;
};

} // namespace veldrin::bench
