/*
 * Turns the arguments into either options to run with or a text and an exit status to end with.
 * ParseCommandLine walks them once from index 0, so the program's name must not be among them. The
 * first help request, version request or error ends the walk, and what follows is not examined.
 * Values are checked as they are met, and a repeated option keeps its last value.
 */
#include "simulator/SimOptions.h"

#include <charconv>

namespace veldrin::sim {

namespace {

CommandLine Error(const std::string& what) {
    return {std::nullopt, BadOptionExitStatus,
            "veldrin-sim: " + what + "; accepted: --columns " + ModuleWidthList("|", "|") +
                ", --rom A00|A02, --vcd FILE, --help, --version\n"};
}

std::optional<int> ColumnsFrom(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit: "16x" parses as 16 with stop at
    // the 'x', so only the comparison with end refuses it. Empty text and numbers too large for
    // int come back as errors.
    if (error != std::errc{} || stop != end || !IsModuleWidth(value)) {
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
        // Splits at the first '=' only, so "--vcd=a=b" names the file "a=b". "--columns=" yields
        // an empty value, not a missing one, so the next argument is not taken in its place.
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        // The name is checked before a value is sought, so an unknown option at the end is
        // reported as unknown, not as lacking its value.
        if (name != "--columns" && name != "--rom" && name != "--vcd") {
            return Error(argument.starts_with("-") ? "unknown option '" + argument + "'"
                                                   : "unexpected argument '" + argument + "'");
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                return Error("option '" + name + "' needs a value");
            }
            // Stepping i here keeps the loop from reading the value as an option of its own.
            value = arguments[++i];
        }

        if (name == "--columns") {
            const auto columns = ColumnsFrom(*value);
            if (!columns) {
                return Error("'" + *value + "' is not a module width for --columns");
            }
            // Written into the defaults of SimOptions, so an option not given keeps its default.
            options.module.columns = *columns;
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
    return {options, 0, {}};
}

std::string UsageText() {
    return "Usage: veldrin-sim [--columns N] [--rom A00|A02] [--vcd FILE]\n"
           "       veldrin-sim --help | --version\n"
           "\n"
           "Runs the Veldrin test panel on a simulated HD44780 module, drawn in a window of\n"
           "its own. Each time the module's text changes, its two lines are printed here.\n"
           "\n"
           "  --columns N    the module's width: " +
           ModuleWidthList(", ", " or ") + " characters (default " +
           std::to_string(ModuleOptions{}.columns) +
           ")\n"
           "  --rom A00|A02  the character ROM: A00 (Japanese, default) or A02 (European)\n"
           "  --vcd FILE     write the port's pin trace to FILE as a value change dump\n"
           "  --help         show this text\n"
           "  --version      show the program's version\n"
           "\n"
           "Exit status: 0 when the panel is closed, 1 when the trace file cannot be written\n"
           "or the panel fails, 2 for a bad option.\n";
}

std::string VersionText() {
    // The macro must expand to a string literal, as it is joined to its neighbours at compile
    // time.
    return "veldrin-sim " VELDRIN_VERSION "\n";
}

} // namespace veldrin::sim
