/*
 * Turns the text of a wiring choice into a checked cable or a one-line error. ParseWiring resolves
 * a preset's name to its map and gives that map, or the caller's own, to a fresh MapReader. The
 * reader splits it at commas, stores each line's pin through Put and, once the text is used up,
 * lets Finish judge the cable as a whole. The first error ends the reading and comes back without
 * a wiring.
 */
#include "driver/WiringPresets.h"

#include "driver/DecimalNumber.h"

namespace veldrin {

namespace {

constexpr int DataLines = 8;
constexpr int LastSignalPin = 17; // pins 18-25 are ground

WiringChoice Refuse(std::string error) {
    return {std::nullopt, std::move(error)};
}

// Compares with LineName's own output, so reading and printing share one spelling; the match is
// exact, so "e" names no line.
std::optional<ModuleLine> LineNamed(std::string_view name) {
    for (std::size_t i = 0; i < ModuleLineCount; ++i) {
        const auto line = static_cast<ModuleLine>(i);
        if (LineName(line) == name) {
            return line;
        }
    }
    return std::nullopt;
}

// A pin or ground for one line; an error names what is wrong.
struct PinChoice {
    std::optional<int> pin;
    std::string error;
};

PinChoice PinFrom(std::string_view text, const std::string& line) {
    if (text == "gnd" || text == "GND") {
        // Ground is an empty pin with an empty error, so callers must test the error, not the pin,
        // to tell it from a refusal.
        return {};
    }
    for (const ControlSignal& signal : ControlSignals) {
        if (text == signal.name) {
            return {signal.pin, {}};
        }
    }
    const auto pin = DecimalNumber(text);
    if (!pin || *pin < 1 || *pin > 25) {
        return {std::nullopt, "'" + std::string(text) + "' for " + line +
                                  " is neither a pin 1-17, nor STROBE, AUTOFD, INIT or SLCTIN "
                                  "(pins 1, 14, 16, 17), nor gnd"};
    }
    if (*pin > LastSignalPin) {
        return {std::nullopt, "pin " + std::to_string(*pin) + " for " + line +
                                  " is a ground pin; write " + line + "=gnd"};
    }
    return {*pin, {}};
}

// Reads one map. wiring_ and named_ build up from item to item and are not cleared, so each map
// needs a new reader.
class MapReader {
public:
    WiringChoice Read(std::string_view text) {
        while (!text.empty()) {
            const std::size_t comma = text.find(',');
            const std::string_view item = text.substr(0, comma);
            if (std::string error = Item(item); !error.empty()) {
                return Refuse(error);
            }
            // A trailing comma leaves nothing to read and ends the loop like the last item does,
            // while an empty item between two commas is refused for lacking '='.
            text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        }
        return Finish();
    }

private:
    std::string Item(std::string_view item) {
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            return "'" + std::string(item) + "' is no LINE=PIN pair";
        }
        const std::string_view name = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        if (name == "D") {
            return DataRange(value);
        }
        const auto line = LineNamed(name);
        if (!line) {
            return "'" + std::string(name) +
                   "' is no module line; name E, RS, RW, D (or D0-D7) "
                   "and E2";
        }
        PinChoice choice = PinFrom(value, std::string(name));
        if (!choice.error.empty()) {
            return choice.error;
        }
        return Put(*line, choice.pin);
    }

    std::string DataRange(std::string_view value) {
        const std::size_t dash = value.find('-');
        const auto first =
            dash == std::string_view::npos ? std::nullopt : DecimalNumber(value.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? std::nullopt : DecimalNumber(value.substr(dash + 1));
        // Counts both ends whichever way the range runs: 2-9 and 9-2 both give 8. A missing dash
        // or number gives 0, which the next test refuses.
        const int count =
            first && last ? (*last > *first ? *last - *first : *first - *last) + 1 : 0;
        if (count != DataLines && count != DataLines / 2) {
            return "D=" + std::string(value) +
                   " is no range of 8 pins (D0-D7) or 4 pins (D4-D7), such as D=2-9 or D=2-5";
        }
        const int step = *last > *first ? 1 : -1;
        for (int i = 0; i < count; ++i) {
            // Eight pins start at D0 and four at D4: for D=2-5, bit runs from 4 to 7 on pins 2 to
            // 5. D=9-2 steps down and puts D0 on pin 9.
            const int bit = DataLines - count + i;
            PinChoice choice = PinFrom(std::to_string(*first + i * step), LineName(DataLine(bit)));
            if (!choice.error.empty()) {
                return choice.error;
            }
            if (std::string error = Put(DataLine(bit), choice.pin); !error.empty()) {
                return error;
            }
        }
        return {};
    }

    std::string Put(ModuleLine line, std::optional<int> pin) {
        const auto index = static_cast<std::size_t>(line);
        // Tracked apart from the pins because a grounded line stores none: in "RW=gnd,RW=14" only
        // this flag shows the repeat.
        if (named_[index]) {
            return LineName(line) + " is given twice";
        }
        named_[index] = true;
        // Several lines may be grounded, so the search runs only for a real pin; an empty one
        // would equal every line not yet wired.
        if (pin) {
            for (std::size_t other = 0; other < ModuleLineCount; ++other) {
                if (wiring_.pins[other] == pin) {
                    return "pin " + std::to_string(*pin) + " carries both " +
                           LineName(static_cast<ModuleLine>(other)) + " and " + LineName(line);
                }
            }
        }
        wiring_.pins[index] = pin;
        return {};
    }

    // Holds the checks that need the whole map, since items may come in any order.
    WiringChoice Finish() {
        for (const ModuleLine strobe :
             {ModuleLine::E, ModuleLine::RS, ModuleLine::RW, ModuleLine::E2}) {
            const auto pin = wiring_.PinOf(strobe);
            if (pin && IsStatusPin(*pin)) {
                return Refuse("pin " + std::to_string(*pin) + " for " + LineName(strobe) +
                              " is one of the port's inputs (10-13, 15); put " + LineName(strobe) +
                              " on 1-9, 14, 16 or 17");
            }
        }
        for (const ModuleLine needed : {ModuleLine::E, ModuleLine::RS}) {
            if (!wiring_.PinOf(needed)) {
                return Refuse(LineName(needed) + " needs a pin, such as " + LineName(needed) +
                              "=1");
            }
        }
        // D4-D7 are required for both bus widths. One wired line among D0-D3 makes it an 8-bit
        // cable, and the second loop then demands the rest of them.
        bool anyLow = false;
        for (int bit = 0; bit < DataLines; ++bit) {
            const bool wired = wiring_.PinOf(DataLine(bit)).has_value();
            if (bit < DataLines / 2) {
                anyLow = anyLow || wired;
            } else if (!wired) {
                return Refuse(LineName(DataLine(bit)) +
                              " needs a pin: wire D0-D7 (8-bit bus) or D4-D7 (4-bit bus)");
            }
        }
        for (int bit = 0; anyLow && bit < DataLines / 2; ++bit) {
            if (!wiring_.PinOf(DataLine(bit))) {
                return Refuse(LineName(DataLine(bit)) +
                              " needs a pin: wire D0-D7 (8-bit bus) or D4-D7 (4-bit bus)");
            }
        }
        wiring_.name = "custom";
        return {wiring_, {}};
    }

    Wiring wiring_;
    std::array<bool, ModuleLineCount> named_{};
};

} // namespace

std::vector<WiringPreset> WiringPresets() {
    return {
        {"veldrin", "E=1,RS=14,RW=gnd,D=2-9", "Veldrin's own cable, R/W grounded (the default)"},
        {"winamp", "E=1,RS=16,RW=14,D=2-9,E2=17", "8-bit with R/W, a second E for 40x4"},
        {"lcdtime", "E=16,RS=1,RW=14,D=2-9", "8-bit with R/W, E on pin 16"},
        {"4bit", "E=8,RS=6,RW=gnd,D=2-5,E2=9", "D4-D7 on pins 2-5, R/W grounded, E2 for 40x4"},
    };
}

WiringChoice ParseWiring(std::string_view text) {
    for (const WiringPreset& preset : WiringPresets()) {
        if (text == preset.name) {
            // A preset's map passes through the same checks as a typed one and must satisfy them,
            // because the next line relies on a wiring being there to replace the name "custom".
            WiringChoice choice = MapReader{}.Read(preset.map);
            choice.wiring->name = preset.name;
            return choice;
        }
    }
    // Without '=' the text cannot be a map, so it is answered as an unknown name with the list of
    // presets; empty text ends here too.
    if (text.find('=') == std::string_view::npos) {
        std::string names;
        for (const WiringPreset& preset : WiringPresets()) {
            names += (names.empty() ? "" : ", ") + std::string(preset.name);
        }
        return Refuse("'" + std::string(text) + "' is no wiring; name one of " + names +
                      ", or give a map such as E=1,RS=14,RW=gnd,D=2-9");
    }
    return MapReader{}.Read(text);
}

// Needs a preset of exactly this name in the table, with a map that parses, as the result is
// dereferenced directly.
Wiring VeldrinWiring() {
    return *ParseWiring("veldrin").wiring;
}

} // namespace veldrin
