#include "simulator/core/SimOptions.h"

#include <charconv>

namespace veldrin::sim {

namespace {

CommandLine Error(const std::string& what) {
    return {std::nullopt, BadOptionExitStatus,
            "veldrin-sim: " + what + "; accepted: --columns " + ModuleWidthList("|", "|") +
                ", --lines " + ListOf(ModuleLineCounts, "|", "|") +
                ", --rom A00|A02, --vcd FILE, --help, --version\n"};
}

std::optional<int> NumberFrom(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<CharacterRomVariant> RomFrom(const std::string& text) {
    if (text == "A00") {
        return CharacterRomVariant::A00;
    }
    if (text == "A02") {
        return CharacterRomVariant::A02;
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
        if (name != "--columns" && name != "--lines" && name != "--rom" && name != "--vcd") {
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
            const auto columns = NumberFrom(*value);
            if (!columns || !IsModuleWidth(*columns)) {
                return Error("'" + *value + "' is not a module width for --columns");
            }
            options.module.columns = *columns;
        } else if (name == "--lines") {
            const auto lines = NumberFrom(*value);
            if (!lines || !IsModuleLineCount(*lines)) {
                return Error("'" + *value + "' is not a module's line count for --lines");
            }
            options.module.lines = *lines;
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
    if (!IsModuleSize(options.module.columns, options.module.lines)) {
        return Error("no module has " + std::to_string(options.module.lines) + " lines of " +
                     std::to_string(options.module.columns) +
                     " columns; --lines 4 takes --columns " +
                     ListOf(FourLineWidths, " or ", " or "));
    }
    return {options, 0, {}};
}

std::string UsageText() {
    return "Usage: veldrin-sim [--columns N] [--lines 2|4] [--rom A00|A02] [--vcd FILE]\n"
           "       veldrin-sim --help | --version\n"
           "\n"
           "Runs the Veldrin test panel on a simulated HD44780 module, drawn in a window of\n"
           "its own. Each time the module's text changes, its lines are printed here,\n"
           "each cell as the Unicode character nearest to its glyph on the chosen ROM\n"
           "(U+FFFD for a CGRAM cell or a glyph that has none).\n"
           "\n"
           "  --columns N    the module's width: " +
           ModuleWidthList(", ", " or ") + " characters (default " +
           std::to_string(ModuleOptions{}.columns) +
           ")\n"
           "  --lines 2|4    the module's lines (default 2); four lines come " +
           ListOf(FourLineWidths, ", ", " or ") +
           "\n"
           "                 characters wide, lines 3 and 4 continuing lines 1 and 2\n"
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
