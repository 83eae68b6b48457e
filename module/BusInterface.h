#pragma once

#include "module/BusTimingChecker.h"
#include "module/CableAdvice.h"
#include "module/Hd44780.h"

#include <cstdint>
#include <optional>

namespace veldrin::module {

// Who set the pins of a port write: the program, or the port's driver of
// its own accord (ppdev's claim putting a descriptor's control value back).
enum class PinSource : bool { Program, PortClaim };

// One controller behind its bus: the timing checker that decides which
// cycles it takes, the controller that runs them, and between the two the
// bus width. On the 8-bit bus each cycle carries a byte; on the 4-bit bus
// (function set with DL=0) each cycle carries a nibble on D4-D7, high nibble
// first, and the controller runs the byte once both have come, so a lost or
// extra nibble pairs every later one wrongly, as on real glass. Reads follow
// the same pairing: the busy flag with the address counter's top three bits,
// then its low four; or a RAM byte in two halves, after which the counter
// moves on.
//
// The address counter as the busy flag's read shows it takes its new value
// tADD after the busy flag has fallen, as the datasheet has it: a read while
// an instruction runs shows the address from before it.
//
// Each report of the checker leaves here with what it concerned: the nibble
// and the byte as far as it had come, and for a cycle while busy what the
// controller was running. The reports that the port's claim causes (from the
// write in which it raises E until E falls) are left to the claim's own
// report, and the byte that pulse latches is named as the claim's.
//
// Plain data, fit for memory that several processes share (see ModuleCore):
// the reports go to the sink a call is handed, in the order they come, or
// nowhere where it is handed none.
class BusInterface {
public:
    // Execution times follow the oscillator, in kHz.
    explicit BusInterface(int oscillatorKhz = Hd44780::NominalOscillatorKhz)
        : oscillatorKhz_(oscillatorKhz) {}

    // The lines as they stand from timeNs on (E is this controller's own
    // enable). Returns true when the controller's state changed.
    bool Observe(std::int64_t timeNs, BusLines lines, PinSource source, ViolationSink* reports);

    // What the controller drives on D0-D7 at timeNs: the read-out while E is
    // high in a read cycle, from tDDR after E rose; nothing otherwise. A look
    // before tDDR is reported and finds the lines not yet driven.
    [[nodiscard]] std::optional<std::uint8_t> DrivenAt(std::int64_t timeNs, ViolationSink* reports);
    // Whether the controller drives D0-D7 at all (E high, R/W high).
    [[nodiscard]] bool Driving() const;
    // Whether E is high in a pulse that the port's claim started.
    [[nodiscard]] bool InClaimPulse() const { return claimPulse_; }

    // The busy flag and the address counter as a read at timeNs shows them.
    [[nodiscard]] BusyAndAddress BusyAndAddressAt(std::int64_t timeNs) const;
    // The next moment after timeNs at which they change with no further
    // cycle (the busy flag's fall, the address counter's update), if any.
    [[nodiscard]] std::optional<std::int64_t> NextChangeAfter(std::int64_t timeNs) const;

    [[nodiscard]] const Hd44780& Controller() const { return controller_; }
    // The write cycles on this controller's E (see CycleCounts).
    [[nodiscard]] const CycleCounts& Counts() const { return counts_; }

private:
    bool Take(std::int64_t timeNs, const LatchedWrite& cycle, ViolationSink* reports);
    void Enrich(TimingViolation& report) const;
    // A 4-bit byte whose halves are judged once the next cycle's E rises.
    struct CompletedPair {
        std::int64_t timeNs = 0;
        BusCycle cycle;
        std::int64_t halvesNs = 0;     // from the first half's E rise to the second's
        std::int64_t leadNs = 0;       // from the cycle before to the first half
        std::int64_t secondRiseNs = 0; // the second half's E rise
    };
    void WatchNibblePairs(std::int64_t timeNs, Register registerSelect, std::uint8_t byte);
    void JudgePair(const CompletedPair& pair, std::int64_t afterNs, bool nextLost,
                   ViolationSink* reports);
    void WatchReadAfterWrite(std::int64_t timeNs, const LatchedWrite& cycle, std::uint8_t byte,
                             ViolationSink* reports);
    [[nodiscard]] std::uint8_t ReadOut(std::int64_t timeNs) const;
    [[nodiscard]] bool FourBit() const { return !controller_.State().eightBitBus; }

    int oscillatorKhz_;
    BusTimingChecker checker_;
    Hd44780 controller_;
    BusLines lines_{};
    std::int64_t riseNs_ = 0;
    std::int64_t previousRiseNs_ = 0;     // the rise of the cycle before this one
    Nibble risingNibble_ = Nibble::Whole; // the half that the cycle of the last rise carries
    bool secondNibble_ = false;           // the next 4-bit cycle completes a byte
    std::uint8_t highNibble_ = 0;
    std::int64_t firstNibbleRiseNs_ = 0;   // of the byte's first half
    std::int64_t beforeFirstNibbleNs_ = 0; // the rise of the cycle before that half
    bool firstNibbleRead_ = false;
    std::optional<Execution> running_; // the last cycle the controller took
    std::uint8_t addressBefore_ = 0;   // the address counter before it
    bool claimPulse_ = false;
    bool cycleFaulty_ = false;
    bool afterDataWrite_ = false; // the last RAM access was a write, with no address set since
    std::optional<CompletedPair> pendingPair_;
    std::optional<TimingViolation> mixedBefore_; // the last byte judged, if it looked mixed
    int steadyPairs_ = 0;
    bool outOfStep_ = false;
    CycleCounts counts_;
    bool earlyReadReported_ = false;
};

} // namespace veldrin::module
