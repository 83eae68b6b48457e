/*
 * Writes pin changes to a stream as a Value Change Dump that waveform viewers can read. The
 * constructor writes the header and a full set of starting values; after that Record adds only
 * what differs from the previous levels. The same levels appear twice, decoded as bus lines and
 * raw as connector pins. The trace keeps the last time and levels it wrote, and every comparison
 * depends on them.
 */
#include "sim/PinTrace.h"

namespace veldrin::sim {

namespace {

// One printable identifier code per variable.
constexpr char EnableId = 'e';
constexpr char RegisterSelectId = 'r';
constexpr char DataId = 'd';
constexpr char Pin1Id = 'p';
constexpr char Pin14Id = 'q';
constexpr char Pin16Id = 's';
constexpr char Pin17Id = 't';

// A one-bit change has no space between value and identifier, unlike the vector form in WriteByte.
void WriteBit(std::ostream& out, bool level, char id) {
    out << (level ? '1' : '0') << id << '\n';
}

void WriteByte(std::ostream& out, std::uint8_t value, char id) {
    char bits[8];
    for (int bit = 0; bit < 8; ++bit) {
        // The format puts the highest bit first, so bit 0 goes into the last place: 0x41 is
        // written as b01000001.
        bits[7 - bit] = ((value >> bit) & 1) != 0 ? '1' : '0';
    }
    out << 'b';
    out.write(bits, sizeof bits);
    out << ' ' << id << '\n';
}

void WriteHeader(std::ostream& out) {
    out << "$version Veldrin emulated HD44780 module $end\n"
           "$timescale 1 ns $end\n"
           "$scope module emulated_module $end\n"
           "$scope module bus $end\n"
        << "$var wire 1 " << EnableId << " E $end\n"
        << "$var wire 1 " << RegisterSelectId << " RS $end\n"
        << "$var wire 8 " << DataId << " D [7:0] $end\n"
        << "$upscope $end\n"
           "$scope module connector $end\n"
        << "$var wire 1 " << Pin1Id << " pin1 $end\n"
        << "$var wire 1 " << Pin14Id << " pin14 $end\n"
        << "$var wire 1 " << Pin16Id << " pin16 $end\n"
        << "$var wire 1 " << Pin17Id << " pin17 $end\n"
        << "$upscope $end\n"
           "$upscope $end\n"
           "$enddefinitions $end\n";
}

} // namespace

PinTrace::PinTrace(std::ostream& out, std::int64_t timeNs, PinLevels pins)
    : out_(out), lastTimeNs_(timeNs), last_(pins) {
    WriteHeader(out_);
    out_ << '#' << timeNs << "\n$dumpvars\n";
    // The previous levels already equal these, so without the flag nothing would be written as a
    // starting value.
    WriteChanges(pins, true);
    out_ << "$end\n";
}

PinTrace::~PinTrace() {
    // Pushes out buffered text, so the stream holds the whole trace once the object is gone.
    out_.flush();
}

void PinTrace::Record(std::int64_t timeNs, PinLevels pins) {
    if (pins == last_) {
        return;
    }
    // Times in the dump must not run backwards. Changes at the same time share one time mark, and
    // a time before the last mark adds none.
    if (timeNs > lastTimeNs_) {
        out_ << '#' << timeNs << '\n';
        lastTimeNs_ = timeNs;
    }
    WriteChanges(pins, false);
    // Updated only after WriteChanges, which compares the new levels with the old ones.
    last_ = pins;
}

// Writes each variable that differs from the last levels, or every variable when all is set.
void PinTrace::WriteChanges(PinLevels pins, bool all) {
    const BusLines lines = LinesFor(pins);
    const BusLines before = LinesFor(last_);
    if (all || lines.enable != before.enable) {
        WriteBit(out_, lines.enable, EnableId);
    }
    if (all || lines.registerSelect != before.registerSelect) {
        // The line is written as 1 for a data byte and 0 for an instruction.
        WriteBit(out_, lines.registerSelect == Register::Data, RegisterSelectId);
    }
    if (all || lines.data != before.data) {
        WriteByte(out_, lines.data, DataId);
    }
    if (all || pins.Pin1() != last_.Pin1()) {
        WriteBit(out_, pins.Pin1(), Pin1Id);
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

} // namespace veldrin::sim
