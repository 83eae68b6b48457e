#pragma once

#include "module/PinLevels.h"
#include "module/TimingRules.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace veldrin::module {

// Which part of a byte a bus cycle carried: all of it on the 8-bit bus, or
// one half on D4-D7 of the 4-bit bus, the high half first.
enum class Nibble : std::uint8_t { Whole, High, Low };

// The bus cycle a report concerns, as far as the controller had it: a write
// or a read, the register RS selected, and a write's byte (for a high nibble
// only its high half, for a low one the byte it completes).
struct BusCycle {
    BusDirection direction = BusDirection::Write;
    Register registerSelect = Register::Instruction;
    std::uint8_t byte = 0;
    Nibble nibble = Nibble::Whole;
};

// What the controller was running when a cycle came while it was busy: the
// cycle it latched, at which oscillator, and whether that cycle was the
// stray one of the port's claim.
struct Execution {
    BusCycle cycle;
    int oscillatorKhz = 270;
    bool strayAtClaim = false;
};

// One broken rule of the module's bus, or another fault of it: when it
// happened, which rule, the figure measured against the one the datasheet
// requires, and what it concerned, so that the report can say what a real
// module would have done.
struct TimingViolation {
    std::int64_t timeNs = 0; // since the module was powered (created)
    TimingRule rule = TimingRule::CycleTime;
    std::int64_t measuredNs = 0;
    std::int64_t requiredNs = 0;
    BusCycle cycle;                     // the cycle concerned
    AddressLine line = AddressLine::RS; // of a set-up or hold rule, or a move while E was high
    std::optional<Execution> running;   // busy: what the controller was running
    std::uint8_t control = 0;           // the port's claim: the control value it put back

    // A write cycle that the controller ignored, as a real one does: one
    // while it was busy or before its power-on reset had ended.
    [[nodiscard]] bool LostWrite() const;

    // One line for a person: when, what, and what a real module makes of it, e.g.
    // "at 51.642 ms: write 0x06 (entry mode set) came 1.70 ms after Clear, which
    // runs 2.16 ms at 190 kHz: a real module ignores it".
    [[nodiscard]] std::string Describe() const;
};

// Where the module's parts put each report as they make it. Where nobody
// keeps them (a program's own copy of the module, ModuleCore) they are
// handed none.
class ViolationSink {
public:
    virtual void Add(const TimingViolation& report) = 0;

protected:
    ~ViolationSink() = default;
};

// A few reports held, in order, to be handed on after others that must come
// first, or looked at: with no heap, and nothing written for the room that
// stays unused. Beyond Most they are dropped; no one step of the bus makes
// that many.
class ReportBuffer final : public ViolationSink {
public:
    static constexpr std::size_t Most = 32;

    void Add(const TimingViolation& report) override {
        if (count_ < Most) {
            std::memcpy(storage_ + count_ * sizeof(TimingViolation), &report, sizeof report);
            ++count_;
        }
    }
    [[nodiscard]] std::size_t Count() const { return count_; }
    [[nodiscard]] TimingViolation At(std::size_t index) const {
        TimingViolation report;
        std::memcpy(&report, storage_ + index * sizeof(TimingViolation), sizeof report);
        return report;
    }

private:
    alignas(TimingViolation) unsigned char storage_[Most * sizeof(TimingViolation)];
    std::size_t count_ = 0;
};

static_assert(std::is_trivially_copyable_v<TimingViolation>);

// A duration as a person reads it, to three figures: "120 ns", "37.0 us",
// "1.70 ms", "2.50 s".
[[nodiscard]] std::string Duration(std::int64_t ns);

// A moment since the module was powered, in milliseconds to the
// microsecond: "51.642 ms".
[[nodiscard]] std::string Moment(std::int64_t ns);

} // namespace veldrin::module
