/*
 * Writes the levels of the module's bus, controllers and connector pins as a value change dump
 * (VCD). The constructor writes the declarations and a full set of starting values; after that
 * Record and RecordController append what differs from the levels last written. Both go through
 * Stamp, which puts out a time line when time has moved on. The remembered levels are what changes
 * are measured against, so they are replaced only after the writing is done.
 */
#include "module/PinTrace.h"

#include "module/CableLines.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace veldrin::module {

namespace {

// One printable identifier code per variable.
constexpr std::string_view EnableId = "e";
constexpr std::string_view RegisterSelectId = "r";
constexpr std::string_view ReadWriteId = "w";
constexpr std::string_view SecondEnableId = "f";
constexpr std::string_view DataId = "d";
constexpr std::string_view Pin1Id = "p";
constexpr std::string_view Pin14Id = "q";
constexpr std::string_view Pin16Id = "s";
constexpr std::string_view Pin17Id = "t";

constexpr int DataLines = 8;
constexpr int AddressBits = 7;

// D0-D7 and the connector's pins 2-9 carry the same levels, but each wire has
// an identifier of its own: sigrok's VCD input gives a shared identifier's
// changes to only the first wire that declares it.
std::string DataLineId(int line) {
    // Gives "d0" to "d7", which stay distinct from the bare "d" of the whole byte.
    return "d" + std::to_string(line);
}
std::string DataPinId(int line) {
    // Data bit 0 is on pin 2, so the codes run from "p2" to "p9" and don't meet pin 1's "p".
    return "p" + std::to_string(line + 2);
}

// The busy flag and the address counter of the first controller are BF and
// AC; the second's carry a 2.
std::string BusyId(std::size_t controller) {
    return controller == 0 ? "b" : "b" + std::to_string(controller + 1);
}
std::string AddressId(std::size_t controller) {
    return controller == 0 ? "a" : "a" + std::to_string(controller + 1);
}
std::string Suffix(std::size_t controller) {
    return controller == 0 ? "" : std::to_string(controller + 1);
}

bool LevelOf(std::uint8_t byte, int line) {
    return ((byte >> line) & 1) != 0;
}

// A one-bit value stands directly before its identifier, as in "1e". A vector needs a space
// between the two.
void WriteBit(std::ostream& out, bool level, std::string_view id) {
    out << (level ? '1' : '0') << id << '\n';
}

// Puts the highest bit first, as VCD reads vectors: value 0x05 at width 7 comes out as "b0000101".
// Bits above the width are dropped. The width must not exceed 8, the size of the buffer, which has
// no terminator and is therefore written by length.
void WriteVector(std::ostream& out, std::uint8_t value, int width, std::string_view id) {
    std::array<char, DataLines> bits{};
    for (int bit = 0; bit < width; ++bit) {
        bits[static_cast<std::size_t>(width - 1 - bit)] = LevelOf(value, bit) ? '1' : '0';
    }
    out << 'b';
    out.write(bits.data(), width);
    out << ' ' << id << '\n';
}

void WriteByte(std::ostream& out, std::uint8_t value, std::string_view id) {
    WriteVector(out, value, DataLines, id);
}

void WriteWire(std::ostream& out, std::string_view id, std::string_view name) {
    out << "$var wire 1 " << id << ' ' << name << " $end\n";
}

// R/W and E2 are declared only where the wiring has them. WriteChanges tests the same two
// conditions, and the pair must stay in step, or a value would be written for an identifier that
// was never declared.
void WriteHeader(std::ostream& out, const Wiring& wiring, std::size_t controllers) {
    out << "$version Veldrin emulated HD44780 module $end\n"
           "$timescale 1 ns $end\n"
           "$scope module emulated_module $end\n"
           "$scope module bus $end\n";
    WriteWire(out, EnableId, "E");
    WriteWire(out, RegisterSelectId, "RS");
    if (wiring.PinOf(ModuleLine::RW)) {
        WriteWire(out, ReadWriteId, "RW");
    }
    if (wiring.HasSecondEnable()) {
        WriteWire(out, SecondEnableId, "E2");
    }
    out << "$var wire 8 " << DataId << " D [7:0] $end\n";
    for (int line = 0; line < DataLines; ++line) {
        WriteWire(out, DataLineId(line), "D" + std::to_string(line));
    }
    out << "$upscope $end\n"
           "$scope module controller $end\n";
    for (std::size_t controller = 0; controller < controllers; ++controller) {
        WriteWire(out, BusyId(controller), "BF" + Suffix(controller));
        out << "$var wire " << AddressBits << ' ' << AddressId(controller) << " AC"
            << Suffix(controller) << " [6:0] $end\n";
    }
    out << "$upscope $end\n"
           "$scope module connector $end\n";
    WriteWire(out, Pin1Id, "pin1");
    for (int line = 0; line < DataLines; ++line) {
        WriteWire(out, DataPinId(line), "pin" + std::to_string(line + 2));
    }
    WriteWire(out, Pin14Id, "pin14");
    WriteWire(out, Pin16Id, "pin16");
    WriteWire(out, Pin17Id, "pin17");
    // The first of these closes the connector scope, the second the outer emulated_module scope
    // that has been open since the top.
    out << "$upscope $end\n"
           "$upscope $end\n"
           "$enddefinitions $end\n";
}

} // namespace

// The cable is worked out from the member wiring_, because the parameter has been moved from by
// then; wiring_ must therefore be declared before cable_. The number of controllers given here
// fixes how many are declared and can be recorded later.
PinTrace::PinTrace(std::ostream& out, std::int64_t timeNs, PinLevels pins, Wiring wiring,
                   std::vector<BusyAndAddress> controllers)
    : out_(out), wiring_(std::move(wiring)), cable_(CablePinsOf(wiring_)), lastTimeNs_(timeNs),
      last_(pins), controllers_(std::move(controllers)) {
    WriteHeader(out_, wiring_, controllers_.size());
    out_ << '#' << timeNs << "\n$dumpvars\n";
    // last_ already equals these pins, so without the flag no starting value would be written. The
    // same holds for the controllers below.
    WriteChanges(pins, true);
    for (std::size_t controller = 0; controller < controllers_.size(); ++controller) {
        WriteController(controller, controllers_[controller], true);
    }
    out_ << "$end\n";
}

// Uses the caller's stream, which therefore has to outlive the trace.
PinTrace::~PinTrace() {
    out_.flush();
}

void PinTrace::Record(std::int64_t timeNs, PinLevels pins) {
    if (pins == last_) {
        return;
    }
    // The stamp has to come first, since a VCD value belongs to the time line before it. Equal
    // pins have already returned, so repeated writes of the same levels add nothing to the trace.
    Stamp(timeNs);
    WriteChanges(pins, false);
    last_ = pins;
}

void PinTrace::RecordController(std::int64_t timeNs, std::size_t controller,
                                BusyAndAddress levels) {
    // The range test comes first and guards the index after it. A controller that was not declared
    // at the start is ignored.
    if (controller >= controllers_.size() || levels == controllers_[controller]) {
        return;
    }
    Stamp(timeNs);
    WriteController(controller, levels, false);
    controllers_[controller] = levels;
}

// Keeps the times in the trace ascending. After #5000, a change at 5000 or at 4800 gets no line of
// its own and counts as happening at 5000; one at 5200 writes #5200.
void PinTrace::Stamp(std::int64_t timeNs) {
    if (timeNs > lastTimeNs_) {
        out_ << '#' << timeNs << '\n';
        lastTimeNs_ = timeNs;
    }
}

void PinTrace::WriteController(std::size_t controller, BusyAndAddress levels, bool all) {
    // This refers to the stored levels themselves, so the caller must not overwrite them before
    // this returns, or no difference would be found.
    const BusyAndAddress& before = controllers_[controller];
    if (all || levels.busy != before.busy) {
        WriteBit(out_, levels.busy, BusyId(controller));
    }
    if (all || levels.address != before.address) {
        WriteVector(out_, levels.address, AddressBits, AddressId(controller));
    }
}

void PinTrace::WriteChanges(PinLevels pins, bool all) {
    // Both old and new pins go through the same cable, so the bus signals are compared as the
    // module's lines, whichever pins carry them.
    const BusLines lines = LinesOn(cable_, pins);
    const BusLines before = LinesOn(cable_, last_);
    if (all || lines.enable != before.enable) {
        WriteBit(out_, lines.enable, EnableId);
    }
    if (all || lines.registerSelect != before.registerSelect) {
        WriteBit(out_, lines.registerSelect == Register::Data, RegisterSelectId);
    }
    if (wiring_.PinOf(ModuleLine::RW) && (all || lines.readWrite != before.readWrite)) {
        WriteBit(out_, lines.readWrite == BusDirection::Read, ReadWriteId);
    }
    if (wiring_.HasSecondEnable() && (all || lines.enable2 != before.enable2)) {
        WriteBit(out_, lines.enable2, SecondEnableId);
    }
    if (all || lines.data != before.data) {
        WriteByte(out_, lines.data, DataId);
    }
    // The byte is traced both whole and wire by wire. Going from 0x41 to 0x43 writes "b01000011 d"
    // above and then just "1d1" here, as bit 1 alone differs.
    for (int line = 0; line < DataLines; ++line) {
        const bool level = LevelOf(lines.data, line);
        if (all || level != LevelOf(before.data, line)) {
            WriteBit(out_, level, DataLineId(line));
        }
    }
    // From here on the raw pins are compared, with no regard to the wiring, so a pin that carries
    // no module line is traced too.
    if (all || pins.Pin1() != last_.Pin1()) {
        WriteBit(out_, pins.Pin1(), Pin1Id);
    }
    for (int line = 0; line < DataLines; ++line) {
        const bool level = LevelOf(pins.dataPins, line);
        if (all || level != LevelOf(last_.dataPins, line)) {
            WriteBit(out_, level, DataPinId(line));
        }
    }
    if (all || pins.Pin14() != last_.Pin14()) {
        WriteBit(out_, pins.Pin14(), Pin14Id);
    }
    if (all || pins.Pin16() != last_.Pin16()) {
        WriteBit(out_, pins.Pin16(), Pin16Id);
    }
    if (all || pins.Pin17() != last_.Pin17()) {
        WriteBit(out_, pins.Pin17(), Pin17Id);
    }
}

} // namespace veldrin::module
