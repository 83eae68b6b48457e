/*
 * Turns a module fault into text and back, and applies a list of faults to the bus lines.
 * ParseFault reads the command-line spelling that Option writes, and a fault it returned comes
 * back equal from that round trip. Name gives the wording for people and isn't meant to be parsed.
 * The FaultyWires members hold no logic of their own: they hand the stored list to the free
 * functions that also serve faults kept as plain data.
 */
#include "module/ModuleFault.h"

namespace veldrin::module {

namespace {

// Compares the whole text with each data line's name, so "D3" matches at bit 3, while an empty
// text, "D8" or "D3 " runs through all eight and gives nothing.
std::optional<ModuleLine> DataLineNamed(std::string_view name) {
    for (int bit = 0; bit < 8; ++bit) {
        if (LineName(DataLine(bit)) == name) {
            return DataLine(bit);
        }
    }
    return std::nullopt;
}

// The slash is for Name alone. Option keeps LineName's spelling, since ParseFault compares against
// that.
std::string StrobeName(ModuleLine line) {
    return line == ModuleLine::RW ? "R/W" : LineName(line);
}

FaultChoice Refuse(std::string error) {
    return {std::nullopt, std::move(error)};
}

} // namespace

std::string ModuleFault::Name() const {
    switch (kind) {
    case FaultKind::StuckLow:
        return LineName(line) + " stuck low";
    case FaultKind::StuckHigh:
        return LineName(line) + " stuck high";
    case FaultKind::Swapped:
        return LineName(line) + " and " + LineName(other) + " swapped";
    case FaultKind::Shorted:
        return LineName(line) + " and " + LineName(other) + " shorted";
    case FaultKind::NotConnected:
        return StrobeName(line) + " not connected";
    case FaultKind::NoModule:
        return "no module";
    case FaultKind::NoPower:
        return "no power";
    }
    // Reached only by a value outside the enumerators, as each case above returns. A new kind
    // needs a case here, in Option and in ParseFault.
    return "?";
}

std::string ModuleFault::Option() const {
    switch (kind) {
    case FaultKind::StuckLow:
        return "low:" + LineName(line);
    case FaultKind::StuckHigh:
        return "high:" + LineName(line);
    case FaultKind::Swapped:
        return "swap:" + LineName(line) + "," + LineName(other);
    case FaultKind::Shorted:
        return "short:" + LineName(line) + "," + LineName(other);
    case FaultKind::NotConnected:
        return "open:" + LineName(line);
    case FaultKind::NoModule:
        return "no-module";
    case FaultKind::NoPower:
        return "no-power";
    }
    return "?";
}

std::vector<FaultForm> FaultForms() {
    return {
        {"low:D0..D7", "a data line stuck low (shorted to ground)"},
        {"high:D0..D7", "a data line stuck high (broken or at 5 V)"},
        {"swap:Dj,Dk", "two data lines swapped"},
        {"short:Dj,Dk", "two data lines shorted together"},
        {"open:RS|E|RW", "RS, E or R/W not connected"},
        {"no-module", "no module on the cable: the lines float"},
        {"no-power", "a module without power"},
    };
}

FaultChoice ParseFault(std::string_view text) {
    const std::string given(text);
    const std::string kinds = "low:D3, high:D3, swap:D0,D1, short:D4,D5, open:RS, open:E, "
                              "open:RW, no-module or no-power";
    if (text == "no-module") {
        return {ModuleFault{FaultKind::NoModule}, {}};
    }
    if (text == "no-power") {
        return {ModuleFault{FaultKind::NoPower}, {}};
    }
    // Splits at the first colon: "low:D3" gives "low" and "D3". "low:" leaves an empty line name,
    // which the lookup below refuses.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return Refuse("'" + given + "' is no fault; give " + kinds);
    }
    const std::string_view kind = text.substr(0, colon);
    const std::string_view lines = text.substr(colon + 1);
    if (kind == "open") {
        // The second controller's enable isn't among these three, so it can't be given as open.
        for (const ModuleLine strobe : {ModuleLine::RS, ModuleLine::E, ModuleLine::RW}) {
            if (lines == LineName(strobe)) {
                return {ModuleFault{FaultKind::NotConnected, strobe}, {}};
            }
        }
        return Refuse("'" + std::string(lines) + "' in " + given +
                      " is no line that can be left open; name RS, E or RW");
    }
    if (kind == "low" || kind == "high") {
        const auto line = DataLineNamed(lines);
        if (!line) {
            return Refuse("'" + std::string(lines) + "' in " + given +
                          " is no data line; name one of D0-D7");
        }
        return {ModuleFault{kind == "low" ? FaultKind::StuckLow : FaultKind::StuckHigh, *line}, {}};
    }
    if (kind == "swap" || kind == "short") {
        const std::size_t comma = lines.find(',');
        const auto one = DataLineNamed(lines.substr(0, comma));
        // Without a comma the first substr takes the whole text, so "D0" alone finds one line and
        // no other. With "D0,D1,D2" the second part is "D1,D2", which names no line. Both end in
        // the refusal below.
        const auto other =
            comma == std::string_view::npos ? std::nullopt : DataLineNamed(lines.substr(comma + 1));
        if (!one || !other || *one == *other) {
            return Refuse("'" + std::string(lines) + "' in " + given +
                          " is no pair of data lines; name two of D0-D7, e.g. " +
                          std::string(kind) + ":D0,D1");
        }
        // The lower line goes first, so "swap:D5,D2" and "swap:D2,D5" give equal faults and the
        // same Option text.
        const auto [first, second] =
            *one < *other ? std::pair(*one, *other) : std::pair(*other, *one);
        return {
            ModuleFault{kind == "swap" ? FaultKind::Swapped : FaultKind::Shorted, first, second},
            {}};
    }
    return Refuse("'" + given + "' is no fault; give " + kinds);
}

BusLines FaultyWires::Taken(BusLines lines) const {
    return TakenThrough(faults_, lines);
}

DrivenLines FaultyWires::Driven(std::optional<std::uint8_t> byte) const {
    return DrivenThrough(faults_, byte);
}

bool FaultyWires::ModulePowered() const {
    return PoweredThrough(faults_);
}

} // namespace veldrin::module
