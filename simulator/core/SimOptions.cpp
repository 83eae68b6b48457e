#include "simulator/core/SimOptions.h"

#include "module/DecimalNumber.h"
#include "module/WiringPresets.h"

#include <array>
#include <string_view>

namespace veldrin::sim {

namespace {

CommandLine Error(const std::string& what) {
    return {std::nullopt, BadOptionExitStatus,
            "veldrin-sim: " + what + "; accepted: --columns " + module::ModuleWidthList("|", "|") +
                ", --lines " + module::ListOf(module::ModuleLineCounts, "|", "|") +
                ", --rom A00|A02, --vcd FILE, --help, --version, --size WxH, --wiring "
                "NAME|MAP, --oscillator KHZ\n"};
}

// The sizes --size names: columns, lines, and for 16x1 the kind.
struct NamedSize {
    std::string_view name;
    int columns;
    int lines;
    bool splitLine = false;
};

constexpr std::array NamedSizes{
    NamedSize{"8x1", 8, 1},   NamedSize{"16x1", 16, 1, true}, NamedSize{"16x1a", 16, 1},
    NamedSize{"20x1", 20, 1}, NamedSize{"40x1", 40, 1},       NamedSize{"8x2", 8, 2},
    NamedSize{"16x2", 16, 2}, NamedSize{"20x2", 20, 2},       NamedSize{"24x2", 24, 2},
    NamedSize{"40x2", 40, 2}, NamedSize{"16x4", 16, 4},       NamedSize{"20x4", 20, 4},
    NamedSize{"40x4", 40, 4},
};

std::string SizeList() {
    std::string list;
    for (const NamedSize& size : NamedSizes) {
        list += (list.empty() ? "" : ", ") + std::string(size.name);
    }
    return list;
}

std::optional<module::CharacterRomVariant> RomFrom(const std::string& text) {
    if (text == "A00") {
        return module::CharacterRomVariant::A00;
    }
    if (text == "A02") {
        return module::CharacterRomVariant::A02;
    }
    return std::nullopt;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    SimOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            return {std::nullopt, 0, UsageText()};
        }
        if (argument == "--version") {
            return {std::nullopt, 0, VersionText()};
        }

        // "--name value" and "--name=value" both give a value.
        std::string name = argument;
        std::optional<std::string> value;
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        if (name != "--columns" && name != "--lines" && name != "--rom" && name != "--vcd" &&
            name != "--size" && name != "--wiring" && name != "--oscillator") {
            return Error(argument.starts_with("-") ? "unknown option '" + argument + "'"
                                                   : "unexpected argument '" + argument + "'");
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                return Error("option '" + name + "' needs a value");
            }
            value = arguments[++i];
        }

        if (name == "--columns") {
            const auto columns = module::DecimalNumber(*value);
            if (!columns || !module::IsModuleWidth(*columns)) {
                return Error("'" + *value + "' is not a module width for --columns");
            }
            options.module.columns = *columns;
            options.module.splitLine = false;
        } else if (name == "--lines") {
            const auto lines = module::DecimalNumber(*value);
            if (!lines || !module::IsModuleLineCount(*lines)) {
                return Error("'" + *value +
                             "' is not a module's line count for --lines (one-line modules: "
                             "--size 8x1, 16x1, 16x1a, 20x1 or 40x1)");
            }
            options.module.lines = *lines;
            options.module.splitLine = false;
        } else if (name == "--size") {
            const NamedSize* size = nullptr;
            for (const NamedSize& named : NamedSizes) {
                size = named.name == *value ? &named : size;
            }
            if (size == nullptr) {
                return Error("'" + *value + "' is not a module size for --size; choose " +
                             SizeList());
            }
            options.module.columns = size->columns;
            options.module.lines = size->lines;
            options.module.splitLine = size->splitLine;
        } else if (name == "--wiring") {
            module::WiringChoice choice = module::ParseWiring(*value);
            if (!choice.wiring) {
                return Error("--wiring " + *value + ": " + choice.error);
            }
            options.module.wiring = *choice.wiring;
        } else if (name == "--oscillator") {
            const auto khz = module::DecimalNumber(*value);
            if (!khz || !module::IsValidOscillator(*khz)) {
                return Error("'" + *value + "' is not an oscillator for --oscillator; give " +
                             std::to_string(module::LowestOscillatorKhz) + "-" +
                             std::to_string(module::HighestOscillatorKhz) + " kHz");
            }
            options.module.oscillatorKhz = *khz;
        } else if (name == "--rom") {
            const auto rom = RomFrom(*value);
            if (!rom) {
                return Error("'" + *value + "' is not a character ROM for --rom");
            }
            options.module.rom = *rom;
        } else {
            if (value->empty()) {
                return Error("option '--vcd' needs a file name");
            }
            options.vcdPath = *value;
        }
    }
    const bool twoControllers =
        module::IsTwoControllerSize(options.module.columns, options.module.lines);
    if (twoControllers && !options.module.wiring.HasSecondEnable()) {
        return Error("no module has 4 lines of 40 columns; --lines 4 takes --columns " +
                     module::ListOf(module::FourLineWidths, " or ", " or ") +
                     ", and 40 only with a wiring that has E2, such as --wiring winamp");
    }
    if (!twoControllers && !module::IsModuleSize(options.module.columns, options.module.lines)) {
        return Error("no module has " + std::to_string(options.module.lines) + " lines of " +
                     std::to_string(options.module.columns) +
                     " columns; --lines 4 takes --columns " +
                     module::ListOf(module::FourLineWidths, " or ", " or "));
    }
    return {options, 0, {}};
}

std::string WiringHelp() {
    std::string text;
    for (const module::WiringPreset& preset : module::WiringPresets()) {
        std::string name(preset.name);
        name.resize(9, ' ');
        text += "                   " + name + std::string(preset.map) + "\n" +
                "                            " + std::string(preset.about) + "\n";
    }
    return text;
}

std::string UsageText() {
    return "Usage: veldrin-sim [--columns N] [--lines 2|4] [--size WxH] [--rom A00|A02]\n"
           "                   [--wiring NAME|MAP] [--oscillator KHZ] [--vcd FILE]\n"
           "       veldrin-sim [options] [--keep-open] [--device NAME] [--base ADDRESS]\n"
           "                   -- PROGRAM [ARGUMENT...]   (PROGRAM on the module: --help --)\n"
           "       veldrin-sim --help | --version\n"
           "\n"
           "Runs the Veldrin test panel on a simulated HD44780 module, drawn in a window of\n"
           "its own. Each time the module's text changes, its lines are printed here,\n"
           "each cell as the Unicode character nearest to its glyph on the chosen ROM\n"
           "(U+FFFD for a CGRAM cell or a glyph that has none).\n"
           "\n"
           "  --columns N    the module's width: " +
           module::ModuleWidthList(", ", " or ") + " characters (default " +
           std::to_string(module::ModuleOptions{}.columns) +
           ")\n"
           "  --lines 2|4    the module's lines (default 2); four lines come " +
           module::ListOf(module::FourLineWidths, ", ", " or ") +
           "\n"
           "                 characters wide, lines 3 and 4 continuing lines 1 and 2\n"
           "  --size WxH     the module's size, columns x lines, one-line and two-controller\n"
           "                 modules too: 8x1, 16x1, 16x1a, 20x1, 40x1, 8x2, 16x2, 20x2,\n"
           "                 24x2, 40x2, 16x4, 20x4 or 40x4. 16x1 is the common kind,\n"
           "                 addressed as 8x2 (its right half shows the second line, from\n"
           "                 0x40); 16x1a shows 16 positions of one line from 0x00; 40x4 has\n"
           "                 two controllers, lines 1-2 on E and 3-4 on E2, and needs a\n"
           "                 wiring with E2. One-line modules draw the 5x10 font (F=1)\n"
           "  --wiring NAME|MAP  the cable from the port's pins to the module's lines\n"
           "                 (default veldrin), a preset:\n" +
           WiringHelp() +
           "                 or a map of one's own: each of E, RS, RW, E2 on a pin 1-17 or\n"
           "                 gnd, and D=a-b for D0-D7 on 8 pins or D4-D7 on 4 (a 4-bit cable),\n"
           "                 or D0=..D7= one by one, e.g. E=1,RS=14,RW=gnd,D=2-9\n"
           "  --oscillator KHZ  the controller's clock, " +
           std::to_string(module::LowestOscillatorKhz) + "-" +
           std::to_string(module::HighestOscillatorKhz) + " kHz (default " +
           std::to_string(module::DefaultOscillatorKhz) +
           ");\n"
           "                 instructions run 37 us, Clear and Home 1.52 ms at 270 kHz,\n"
           "                 longer on a slower clock (190 kHz for the slow clones); the\n"
           "                 busy flag reads busy that long, and a write before then is lost\n"
           "  --rom A00|A02  the character ROM (default A00):\n"
           "                 A00, Japanese: ASCII with the yen sign and two arrows, katakana\n"
           "                 and Japanese punctuation, Greek letters and mathematical symbols\n"
           "                 A02, European: ASCII, Western European letters with accents at\n"
           "                 their Latin-1 codes, Cyrillic and Greek letters, arrows, music\n"
           "                 and other symbols\n"
           "  --vcd FILE     write the port's pin trace to FILE as a value change dump\n"
           "  --help         show this text\n"
           "  --version      show the program's version\n"
           "\n"
           "Exit status: 0 when the panel is closed, 1 when the trace file cannot be written\n"
           "or the panel fails, 2 for a bad option.\n";
}

std::string VersionText() {
    return "veldrin-sim " VELDRIN_VERSION "\n";
}

} // namespace veldrin::sim
