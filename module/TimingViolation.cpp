/*
 * Puts a broken timing rule into one English sentence for the person reading the report. Describe
 * starts with the moment, then What picks the wording by rule and builds it from smaller pieces:
 * the cycle as the subject, the measured and required times, and what a real module may do as a
 * result. The pieces take their facts from the same report, so its rule, cycle and times must
 * belong together. Duration and Moment turn nanoseconds into text, the first in a unit fitted to
 * the size, the second in milliseconds.
 */
#include "module/TimingViolation.h"

#include <cstdio>

namespace veldrin::module {

namespace {

constexpr std::int64_t NsPerUs = 1'000;
constexpr std::int64_t NsPerMs = 1'000'000;
constexpr std::int64_t NsPerSecond = 1'000'000'000;

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

// The instruction a byte on the instruction register is, named by its
// highest set bit as the datasheet's table orders them.
std::string InstructionName(std::uint8_t byte) {
    // The checks run from the highest bit down, so the first that holds names the instruction:
    // 0x38 is below 0x40 but not below 0x20, which makes it a function set. In another order the
    // lower bits, which are parameters, would decide the name.
    if (byte >= 0x80) {
        return "set DDRAM address";
    }
    if (byte >= 0x40) {
        return "set CGRAM address";
    }
    if (byte >= 0x20) {
        return "function set";
    }
    if (byte >= 0x10) {
        return "cursor or display shift";
    }
    if (byte >= 0x08) {
        return "display on/off control";
    }
    if (byte >= 0x04) {
        return "entry mode set";
    }
    if (byte >= 0x02) {
        return "return home";
    }
    if (byte == 0x01) {
        return "clear display";
    }
    return "no instruction";
}

// A data byte with the ASCII character it stands for, where it is one that
// both ROMs draw alike.
std::string DataByte(std::uint8_t byte) {
    constexpr std::uint8_t FirstShared = 0x20;
    constexpr std::uint8_t LastShared = 0x7D;
    constexpr std::uint8_t Backslash = 0x5C; // a yen sign on A00
    // 0x41 becomes "0x41 ('A')", while 0x5C stays a bare "0x5C", since its character depends on
    // the ROM.
    if (byte >= FirstShared && byte <= LastShared && byte != Backslash) {
        return Hex(byte) + " ('" + std::string(1, static_cast<char>(byte)) + "')";
    }
    return Hex(byte);
}

std::string WholeWrite(const BusCycle& cycle) {
    if (cycle.registerSelect == Register::Instruction) {
        return "write " + Hex(cycle.byte) + " (" + InstructionName(cycle.byte) + ")";
    }
    return "data write " + DataByte(cycle.byte);
}

// What the cycle was, as the report's subject.
std::string Subject(const BusCycle& cycle) {
    const bool instruction = cycle.registerSelect == Register::Instruction;
    if (cycle.direction == BusDirection::Read) {
        const std::string read = instruction ? "read of the busy flag and address" : "data read";
        switch (cycle.nibble) {
        case Nibble::Whole:
            return read;
        case Nibble::High:
            return read + " (high nibble)";
        case Nibble::Low:
            return read + " (low nibble)";
        }
    }
    switch (cycle.nibble) {
    case Nibble::Whole:
        break;
    case Nibble::High: {
        char nibble[8];
        // Only the upper half is printed and the instruction stays unnamed, because its lower bits
        // come in a later cycle: for 0x38 this gives "0x3".
        std::snprintf(nibble, sizeof nibble, "0x%X", static_cast<unsigned>(cycle.byte >> 4));
        return std::string("the high nibble ") + nibble + " of " +
               (instruction ? "an instruction" : "a data write");
    }
    case Nibble::Low:
        // The low nibble completes the byte, so the whole write can be named here.
        return "the low nibble of " + WholeWrite(cycle);
    }
    return WholeWrite(cycle);
}

// What the controller was running, as "after ..." names it.
std::string Running(const Execution& running) {
    const BusCycle& cycle = running.cycle;
    // Tested before the ordinary names, so that a cycle the claim caused is not put down to the
    // program.
    if (running.strayAtClaim) {
        return cycle.direction == BusDirection::Read ? "the data read at the port's claim"
                                                     : "the byte latched at the port's claim";
    }
    if (cycle.direction == BusDirection::Read) {
        return "a data read";
    }
    if (cycle.registerSelect == Register::Data) {
        return WholeWrite(cycle);
    }
    if (cycle.byte == 0x01) {
        return "Clear";
    }
    // Bit 0 has no meaning in this instruction, so 0x02 and 0x03 are the same one.
    if (cycle.byte == 0x02 || cycle.byte == 0x03) {
        return "Return home";
    }
    return Hex(cycle.byte) + " (" + InstructionName(cycle.byte) + ")";
}

// What a real module does with a cycle it does not take.
std::string NotTaken(const BusCycle& cycle) {
    if (cycle.direction == BusDirection::Read) {
        return "a real module does not take it: the address counter stays, and the data lines "
               "carry undefined levels";
    }
    return "a real module ignores it";
}

std::string LineName(AddressLine line) {
    return line == AddressLine::RS ? "RS" : "R/W";
}

// What a real module may make of a cycle whose RS or R/W was not steady.
std::string AddressConsequence(const TimingViolation& report) {
    const BusCycle& cycle = report.cycle;
    // An unsteady R/W puts the direction in doubt, an unsteady RS the register. So a data write
    // with a late RS may be taken as an instruction, and with a late R/W as a read.
    if (report.line == AddressLine::RW) {
        return cycle.direction == BusDirection::Read ? "a real module may take it as a write"
                                                     : "a real module may take it as a read";
    }
    if (cycle.direction == BusDirection::Read) {
        return "a real module may read out the other register";
    }
    return cycle.registerSelect == Register::Data ? "a real module may take it as an instruction"
                                                  : "a real module may take it as data";
}

std::string StrobeConsequence(const BusCycle& cycle) {
    // In a read the module latches no byte, so only the strobe itself can go wrong.
    return cycle.direction == BusDirection::Read
               ? "a real module may miss the strobe"
               : "a real module may miss the strobe or latch a wrong byte";
}

// "moved 30 ns before E rose", or, at 0 ns, "moved in the write that raised E":
// in one port write with E itself.
std::string Moved(std::int64_t measuredNs, const std::string& against,
                  const std::string& sameWrite) {
    // Zero means that one port write changed both the line and E, so neither came first and "0 ns
    // before" would mislead. With 30 ns the text is "moved 30 ns before E rose".
    if (measuredNs == 0) {
        return "moved in the write that " + sameWrite;
    }
    return "moved " + Duration(measuredNs) + " " + against;
}

std::string Figures(const TimingViolation& report) {
    // For AddressSetup with a requiredNs of 40 this gives "tAS needs 40 ns".
    return std::string(RuleName(report.rule)) + " needs " + Duration(report.requiredNs);
}

std::string What(const TimingViolation& report) {
    const BusCycle& cycle = report.cycle;
    const std::string subject = Subject(cycle);
    // What measuredNs counts depends on the rule: a gap between two edges, the width of a pulse,
    // or the time since E rose, since the last instruction or since power-on. Each case has to
    // word it to match.
    switch (report.rule) {
    case TimingRule::CycleTime:
        return subject + ": E rose " + Duration(report.measuredNs) + " after its last rise, " +
               Figures(report) + ": a real module may miss this cycle";
    case TimingRule::PulseWidth:
        return subject + ": E was high " + Duration(report.measuredNs) + ", " + Figures(report) +
               ": " + StrobeConsequence(cycle);
    case TimingRule::AddressSetup:
        return subject + ": " + LineName(report.line) + " " +
               Moved(report.measuredNs, "before E rose", "raised E") + ", " + Figures(report) +
               ": " + AddressConsequence(report);
    case TimingRule::AddressHold:
        return subject + ": " + LineName(report.line) + " " +
               Moved(report.measuredNs, "after E fell", "lowered E") + ", " + Figures(report) +
               ": " + AddressConsequence(report);
    case TimingRule::DataSetup:
        return subject + ": the data lines " +
               Moved(report.measuredNs, "before E fell", "lowered E") + ", " + Figures(report) +
               ": a real module may latch a wrong byte";
    case TimingRule::DataHold:
        return subject + ": the data lines " +
               Moved(report.measuredNs, "after E fell", "lowered E") + ", " + Figures(report) +
               ": a real module may latch a wrong byte";
    case TimingRule::Busy:
        // This test must come before running is dereferenced below. Without it there is no
        // instruction to name and no run time to give.
        if (!report.running) {
            return subject + " came while the controller was busy: " + NotTaken(cycle);
        }
        // For a Clear with a measuredNs of 1'000'000 and a requiredNs of 1'520'000 at 270 kHz, the
        // middle reads "came 1.00 ms after Clear, which runs 1.52 ms at 270 kHz".
        return subject + " came " + Duration(report.measuredNs) + " after " +
               Running(*report.running) + ", which runs " + Duration(report.requiredNs) + " at " +
               std::to_string(report.running->oscillatorKhz) + " kHz: " + NotTaken(cycle);
    case TimingRule::PowerOn:
        return subject + " came " + Duration(report.measuredNs) +
               " after power-on, within the internal reset's " + Duration(report.requiredNs) +
               ": " + NotTaken(cycle);
    case TimingRule::DataWhileEnableHigh:
        // Here measuredNs runs from E's rise, and requiredNs is not used: no movement is allowed
        // while E is high, so there is no least time to quote.
        return subject + ": the data lines moved " + Duration(report.measuredNs) +
               " after E rose, while E was high: a real module latches the byte that stands "
               "when E falls";
    case TimingRule::AddressWhileEnableHigh:
        return subject + ": " + LineName(report.line) + " moved " + Duration(report.measuredNs) +
               " after E rose, while E was high: " +
               (report.line == AddressLine::RS
                    ? "a real module may take the cycle in either register"
                    : "a real module may take the cycle as a read or a write");
    case TimingRule::DataDelay:
        return subject + ": the port read the data lines " + Duration(report.measuredNs) +
               " after E rose, before the module's tDDR of " + Duration(report.requiredNs) +
               ": on a real module the levels read are undefined";
    case TimingRule::BusContention:
        // No times are given for this rule or the next, since the fault lies in the order of the
        // steps and not in their speed.
        return subject + ": the port and the module both drive the data lines (R/W high while "
                         "the port's outputs are on): on hardware the two outputs fight, which "
                         "stresses both and leaves the levels undefined; turn the data lines to "
                         "input (control bit 5) before raising R/W";
    case TimingRule::InvalidRead:
        return subject + " straight after a data write, with no address set between: the "
                         "datasheet gives the byte read as invalid; set the address (or shift "
                         "the cursor) before reading";
    case TimingRule::PortClaim:
        // A read cycle means that the control value raised R/W as well as E. The address counter
        // is mentioned only for the data register, because reading the busy flag does not move it.
        if (cycle.direction == BusDirection::Read) {
            return "control " + Hex(report.control) +
                   " raises E and R/W on this cable; a real module drives the data lines "
                   "against the port's here" +
                   (cycle.registerSelect == Register::Data
                        ? ", and its address counter moves on as after a data read"
                        : "");
        }
        // The byte is called stray and not spelled out, as the program never meant to send it; the
        // control value is what the reader can look for.
        return "control " + Hex(report.control) +
               " raises E on this cable; a real module may latch a stray byte here";
    case TimingRule::NibblesOutOfStep:
        return "the 4-bit bus went out of step here: the controller took the halves of two "
               "bytes as one, " +
               WholeWrite(cycle) +
               "; a real module shows garbage until the halves fall in step again";
    }
    // Every TimingRule returns from the switch, so this is reached only by a value outside the
    // enum, for which RuleName gives "?".
    return std::string(RuleName(report.rule));
}

// Three figures of a value in its unit: "1.70", "37.0", "152".
std::string ThreeFigures(std::int64_t ns, std::int64_t unitNs, const char* unit) {
    const double value = static_cast<double>(ns) / static_cast<double>(unitNs);
    // The fewer digits before the point, the more after it: 1'700 ns in microseconds gets two
    // decimals, 37'000 ns one and 152'000 ns none.
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

} // namespace

bool TimingViolation::LostWrite() const {
    // A read under the same two rules is not taken either, but it loses nothing that was sent, so
    // it does not count. TimingReports::Add relies on this for its number of lost writes.
    return (rule == TimingRule::Busy || rule == TimingRule::PowerOn) &&
           cycle.direction == BusDirection::Write;
}

std::string TimingViolation::Describe() const {
    // The claim is the driver's act and not a step of the program, so the event is named in place
    // of a time.
    if (rule == TimingRule::PortClaim) {
        return "at the port's claim: " + What(*this);
    }
    return "at " + Moment(timeNs) + ": " + What(*this);
}

std::string Duration(std::int64_t ns) {
    // The limits are exclusive: 999 prints as "999 ns", while 1'000 moves on to "1.00 us". Below a
    // microsecond the value is exact; above it, it is rounded for reading.
    if (ns < NsPerUs) {
        return std::to_string(ns) + " ns";
    }
    if (ns < NsPerMs) {
        return ThreeFigures(ns, NsPerUs, "us");
    }
    if (ns < NsPerSecond) {
        return ThreeFigures(ns, NsPerMs, "ms");
    }
    return ThreeFigures(ns, NsPerSecond, "s");
}

std::string Moment(std::int64_t ns) {
    // The division drops what is below a microsecond: 1'005'900 ns gives 1005 us and prints as
    // "1.005 ms".
    const std::int64_t us = ns / NsPerUs;
    char text[48];
    // The remainder is padded to three digits, or 5 us past the millisecond would read as ".5" and
    // not ".005". The casts match %lld, as std::int64_t is not long long on every platform.
    std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(us / 1000),
                  static_cast<long long>(us % 1000));
    return text;
}

} // namespace veldrin::module
