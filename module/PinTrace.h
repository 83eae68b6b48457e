#pragma once

#include "module/CableLines.h"
#include "module/PinLevels.h"

#include "driver/Wiring.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace veldrin::module {

// Writes the module's pins as an IEEE 1364 value change dump with a 1 ns
// timescale: in scope "bus" the module's lines E, RS, R/W (as RW) and E2
// where the cable wires them, the data bus as the vector D [7:0] and as the
// one-bit wires D0-D7, all as the port's pins set them through the cable; in
// scope "controller" each controller's busy flag BF and address counter AC
// [6:0] as a read of the busy flag would show them (BF2 and AC2 for the
// second controller of a 40x4 module), so a busy report can be set against
// its busy time; in scope "connector" the port's pins 1-9, 14, 16 and 17 as
// levels. The one-bit wires serve readers that take no vectors (sigrok's VCD
// input). The header and the initial $dumpvars come at construction; each
// Record adds one timestamp with the values that changed. Two records at the
// same nanosecond share one timestamp, so times in the dump only ever grow.
class PinTrace {
public:
    // The pins stand at these levels since timeNs (the last port write), and
    // the controllers at theirs.
    PinTrace(std::ostream& out, std::int64_t timeNs, PinLevels pins, Wiring wiring,
             std::vector<BusyAndAddress> controllers);
    ~PinTrace();
    PinTrace(const PinTrace&) = delete;
    PinTrace& operator=(const PinTrace&) = delete;

    void Record(std::int64_t timeNs, PinLevels pins);
    // A controller's busy flag and address counter from timeNs on, never
    // before the last record.
    void RecordController(std::int64_t timeNs, std::size_t controller, BusyAndAddress levels);

private:
    void WriteChanges(PinLevels pins, bool all);
    void WriteController(std::size_t controller, BusyAndAddress levels, bool all);
    void Stamp(std::int64_t timeNs);

    std::ostream& out_;
    Wiring wiring_;
    CablePins cable_; // the wiring as numbers, for each write's lines
    std::int64_t lastTimeNs_;
    PinLevels last_;
    std::vector<BusyAndAddress> controllers_;
};

} // namespace veldrin::module
