#include "module/ModuleFault.h"

namespace veldrin::module {

namespace {

int BitOf(ModuleLine line) {
    return static_cast<int>(line) - static_cast<int>(ModuleLine::D0);
}

std::uint8_t MaskOf(ModuleLine line) {
    return static_cast<std::uint8_t>(1U << BitOf(line));
}

bool IsDataLine(ModuleLine line) {
    return BitOf(line) >= 0 && BitOf(line) < 8;
}

std::uint8_t Swap(std::uint8_t byte, std::uint8_t one, std::uint8_t other) {
    const bool oneSet = (byte & one) != 0;
    const bool otherSet = (byte & other) != 0;
    if (oneSet == otherSet) {
        return byte;
    }
    return static_cast<std::uint8_t>(byte ^ one ^ other);
}

// Both lines low where either is.
std::uint8_t Short(std::uint8_t byte, std::uint8_t one, std::uint8_t other) {
    const bool bothHigh = (byte & one) != 0 && (byte & other) != 0;
    const auto both = static_cast<std::uint8_t>(one | other);
    return static_cast<std::uint8_t>(bothHigh ? byte | both : byte & ~both);
}

std::optional<ModuleLine> DataLineNamed(std::string_view name) {
    for (int bit = 0; bit < 8; ++bit) {
        if (LineName(DataLine(bit)) == name) {
            return DataLine(bit);
        }
    }
    return std::nullopt;
}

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
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return Refuse("'" + given + "' is no fault; give " + kinds);
    }
    const std::string_view kind = text.substr(0, colon);
    const std::string_view lines = text.substr(colon + 1);
    if (kind == "open") {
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
        const auto other =
            comma == std::string_view::npos ? std::nullopt : DataLineNamed(lines.substr(comma + 1));
        if (!one || !other || *one == *other) {
            return Refuse("'" + std::string(lines) + "' in " + given +
                          " is no pair of data lines; name two of D0-D7, e.g. " +
                          std::string(kind) + ":D0,D1");
        }
        const auto [first, second] =
            *one < *other ? std::pair(*one, *other) : std::pair(*other, *one);
        return {
            ModuleFault{kind == "swap" ? FaultKind::Swapped : FaultKind::Shorted, first, second},
            {}};
    }
    return Refuse("'" + given + "' is no fault; give " + kinds);
}

BusLines FaultyWires::Taken(BusLines lines) const {
    for (const ModuleFault& fault : faults_) {
        switch (fault.kind) {
        case FaultKind::StuckLow:
            lines.data = static_cast<std::uint8_t>(lines.data & ~MaskOf(fault.line));
            break;
        case FaultKind::StuckHigh:
            lines.data = static_cast<std::uint8_t>(lines.data | MaskOf(fault.line));
            break;
        case FaultKind::Swapped:
            lines.data = Swap(lines.data, MaskOf(fault.line), MaskOf(fault.other));
            break;
        case FaultKind::Shorted:
            lines.data = Short(lines.data, MaskOf(fault.line), MaskOf(fault.other));
            break;
        case FaultKind::NotConnected:
            if (fault.line == ModuleLine::RS) {
                lines.registerSelect = Register::Data;
            } else if (fault.line == ModuleLine::RW) {
                lines.readWrite = BusDirection::Read;
            } else {
                lines.enable = false;
            }
            break;
        case FaultKind::NoModule:
        case FaultKind::NoPower:
            lines.enable = false;
            lines.enable2 = false;
            break;
        }
    }
    return lines;
}

DrivenLines FaultyWires::Driven(std::optional<std::uint8_t> byte) const {
    DrivenLines lines{byte ? std::uint8_t{0xFF} : std::uint8_t{0}, byte.value_or(0)};
    for (const ModuleFault& fault : faults_) {
        const std::uint8_t one = IsDataLine(fault.line) ? MaskOf(fault.line) : 0;
        const std::uint8_t other = MaskOf(fault.other);
        switch (fault.kind) {
        case FaultKind::StuckLow:
            lines.driven = static_cast<std::uint8_t>(lines.driven | one);
            lines.high = static_cast<std::uint8_t>(lines.high & ~one);
            break;
        case FaultKind::StuckHigh:
            lines.driven = static_cast<std::uint8_t>(lines.driven | one);
            lines.high = static_cast<std::uint8_t>(lines.high | one);
            break;
        case FaultKind::Swapped:
            lines.driven = Swap(lines.driven, one, other);
            lines.high = Swap(lines.high, one, other);
            break;
        case FaultKind::Shorted:
            if ((lines.driven & (one | other)) != 0) {
                // An undriven line of the pair reads high, as the port's inputs do.
                const auto levels =
                    static_cast<std::uint8_t>(lines.high | (~lines.driven & (one | other)));
                lines.driven = static_cast<std::uint8_t>(lines.driven | one | other);
                lines.high = static_cast<std::uint8_t>((lines.high & ~(one | other)) |
                                                       (Short(levels, one, other) & (one | other)));
            }
            break;
        case FaultKind::NotConnected:
            break;
        case FaultKind::NoModule:
            lines = {};
            break;
        case FaultKind::NoPower:
            lines = {0xFF, 0x00};
            break;
        }
    }
    return lines;
}

bool FaultyWires::ModulePowered() const {
    for (const ModuleFault& fault : faults_) {
        if (fault.kind == FaultKind::NoModule || fault.kind == FaultKind::NoPower) {
            return false;
        }
    }
    return true;
}

} // namespace veldrin::module
