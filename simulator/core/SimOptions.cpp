/*
 * Defines the options that describe the simulated module and reads veldrin-sim's panel command
 * line with them. Each option's handler checks its value and writes it straight into the caller's
 * SimOptions, and a closing check judges the size that the options make together. Handlers keep
 * references to that object, so it must outlive the option group built on it. Parse returns a copy
 * of it, taken after the reading has succeeded. The two ParseCommandLine overloads differ in the
 * groups and usage they put beside the module's options.
 */
#include "simulator/core/SimOptions.h"

#include "simulator/core/ProgramCommand.h"

#include "commandline/WiringOption.h"
#include "driver/DecimalNumber.h"

#include <memory>
#include <string_view>

namespace veldrin::sim {

namespace {

using commandline::Option;
using Wrong = std::optional<std::string>;

// The match is exact and case-sensitive: "a00" gives no ROM, and the caller words the error.
std::optional<module::CharacterRomVariant> RomFrom(const std::string& text) {
    if (text == "A00") {
        return module::CharacterRomVariant::A00;
    }
    if (text == "A02") {
        return module::CharacterRomVariant::A02;
    }
    return std::nullopt;
}

// A size that --columns and --lines together name but no module has, and
// what those lines take instead.
Wrong SizeError(const module::ModuleOptions& options) {
    const int columns = options.columns;
    const int lines = options.lines;
    // A two-controller size depends on the wiring alone, any other on the table of module sizes.
    // With 40 columns and 4 lines the first test holds, so the size passes if the wiring has a
    // second enable line and is refused if it has none.
    if (module::IsTwoControllerSize(columns, lines) ? options.wiring.HasSecondEnable()
                                                    : module::IsModuleSize(columns, lines)) {
        return std::nullopt;
    }
    const std::string count = std::to_string(lines);
    std::string what = "no module has " + count + (lines == 1 ? " line" : " lines") + " of " +
                       std::to_string(columns) + " columns; ";
    // IsModuleLineCount is also the test that --lines applies, so a count it refuses cannot be
    // suggested as a --lines value; the --size names are offered in its place.
    what += module::IsModuleLineCount(lines)
                ? "--lines " + count + " takes --columns " +
                      module::ListOf(module::WidthsOf(lines), " or ", " or ")
                : "one-line modules are --size " + module::SizeNamesOf(lines);
    // These are the widths that this line count has only with two controllers. They are added so
    // that someone who asked for such a width learns that the wiring, and not the number, stands
    // in the way.
    const module::SizeNumbers twoControllers = module::WidthsOf(lines, true);
    if (twoControllers.size() > 0) {
        what += ", and " + module::ListOf(twoControllers, " or ", " or ") +
                " only with a wiring that has E2, such as --wiring winamp";
    }
    return what;
}

// Which of the options that set the module's size were given: --size sets
// what --columns and --lines set, so it cannot stand beside them.
struct SizeOptionsGiven {
    bool size = false;
    bool columns = false;
    bool lines = false;
};

// --columns and --lines may stand together, since each sets a different number. When all three
// options are given, the clash over the width is the one reported.
Wrong SizeConflict(const SizeOptionsGiven& given) {
    if (given.size && given.columns) {
        return std::string("--size and --columns both set the module's width; give one of them");
    }
    if (given.size && given.lines) {
        return std::string("--size and --lines both set the module's line count; give one of them");
    }
    return std::nullopt;
}

std::string FaultHelp() {
    std::string text = "make the module one with this fault, to see what it shows and what a "
                       "program reads of it (give it again for more than one):\n";
    for (const module::FaultForm& form : module::FaultForms()) {
        std::string name(form.form);
        // Pads the form to 14 characters so that the descriptions line up in a column. A longer
        // form would be cut to 14, so widen this along with any such addition.
        name.resize(14, ' ');
        text += "  " + name + std::string(form.about) + "\n";
    }
    // Drops the newline after the last fault. The text is never empty here, as it starts with the
    // introduction.
    text.pop_back();
    return text;
}

commandline::CommandForm PanelForm(std::vector<commandline::OptionGroup> groups) {
    return {
        "veldrin-sim",
        VELDRIN_VERSION,
        std::move(groups),
        {},
        {},
        "Runs the Veldrin test panel on a simulated HD44780 module, drawn in a window of its "
        "own. Each time the module's text changes, its lines are printed here, each cell as the "
        "Unicode character nearest to its glyph on the chosen ROM (U+FFFD for a CGRAM cell or a "
        "glyph that has none).",
        "Exit status: 0 when the panel is closed, 1 when the trace file cannot be written or the "
        "panel fails, 2 for a bad option.",
    };
}

// `options` must be the same object that the form's handlers write to: it is a reference, read
// only after commandline::Read has run them. Passing another object would return its untouched
// values without an error.
CommandLine Parse(const commandline::CommandForm& form, const std::vector<std::string>& arguments,
                  const SimOptions& options) {
    const commandline::Reading reading = commandline::Read(form, arguments);
    if (!reading.complete) {
        return {std::nullopt, reading.exitStatus, reading.message};
    }
    return {options, 0, {}};
}

} // namespace

// Builds handlers that run after this function has returned. They reach the module through a
// reference into `into`, which must therefore stay alive and in place until the reading is over.
// Nothing in `into` is reset here, so an option that is not given leaves the value it finds.
commandline::OptionGroup ModuleOptionGroup(SimOptions& into) {
    module::ModuleOptions& module = into.module;
    // A fresh set of options supplies the defaults named in the help, so the text follows
    // ModuleOptions whatever `into` already holds.
    const module::ModuleOptions defaults;
    // The three size handlers and the closing check must see the same flags after this function
    // has ended, so they share ownership of them instead of pointing to a local.
    const auto given = std::make_shared<SizeOptionsGiven>();
    return {
        {
            Option{"--columns", "N", module::ModuleWidthList("|", "|"),
                   "the module's width: " + module::ModuleWidthList(", ", " or ") +
                       " characters (default " + std::to_string(defaults.columns) + ")",
                   [&module, given](const std::string& value) -> Wrong {
                       given->columns = true;
                       const auto columns = DecimalNumber(value);
                       // An unreadable number is caught before the value is looked at. The width
                       // is judged alone here, as --lines may still follow; the closing check
                       // looks at the pair.
                       if (!columns || !module::IsModuleWidth(*columns)) {
                           return "'" + value + "' is not a module width for --columns";
                       }
                       module.columns = *columns;
                       // Split addressing belongs to a size chosen with --size; a width given by
                       // itself means ordinary addressing.
                       module.splitLine = false;
                       return std::nullopt;
                   }},
            Option{"--lines",
                   module::ListOf(module::ModuleLineCounts, "|", "|"),
                   {},
                   "the module's lines (default " + std::to_string(defaults.lines) +
                       "); four lines come " +
                       module::ListOf(module::FourLineWidths, ", ", " or ") +
                       " characters wide, lines 3 and 4 continuing lines 1 and 2",
                   [&module, given](const std::string& value) -> Wrong {
                       given->lines = true;
                       const auto lines = DecimalNumber(value);
                       // One-line modules are not among the counts taken here, because the line
                       // count alone would not say how such a module is addressed. The message
                       // points to --size, whose names do.
                       if (!lines || !module::IsModuleLineCount(*lines)) {
                           return "'" + value +
                                  "' is not a module's line count for --lines (one-line "
                                  "modules: --size " +
                                  module::SizeNamesOf(1) + ")";
                       }
                       module.lines = *lines;
                       module.splitLine = false;
                       return std::nullopt;
                   }},
            Option{"--size",
                   "WxH",
                   {},
                   "the module's size, columns x lines, one-line and two-controller modules "
                   "too: " +
                       module::ListOf(module::ModuleSizes, ", ", " or ") +
                       ". 16x1 is the common kind, addressed as 8x2 (its right half shows the "
                       "second line, from 0x40); 16x1a shows 16 positions of one line from "
                       "0x00; 40x4 has two controllers, lines 1-2 on E and 3-4 on E2, and needs "
                       "a wiring with E2. One-line modules draw the 5x10 font (F=1)",
                   [&module, given](const std::string& value) -> Wrong {
                       given->size = true;
                       // The name is looked up whole and not split at the "x", since a name can
                       // say more than two numbers: 16x1 and 16x1a differ only in addressing.
                       const module::ModuleSize* size = module::SizeNamed(value);
                       if (size == nullptr) {
                           return "'" + value + "' is not a module size for --size; choose " +
                                  module::ListOf(module::ModuleSizes, ", ", " or ");
                       }
                       // Width, lines and addressing are set together from one table entry. For
                       // 16x1 the addressing is SplitLine, so splitLine becomes true; for 16x1a it
                       // becomes false.
                       module.columns = size->columns;
                       module.lines = size->lines;
                       module.splitLine = size->addressing == module::Addressing::SplitLine;
                       return std::nullopt;
                   }},
            commandline::WiringOption(module.wiring),
            Option{"--oscillator",
                   "KHZ",
                   {},
                   "the controller's clock, " + std::to_string(module::LowestOscillatorKhz) + "-" +
                       std::to_string(module::HighestOscillatorKhz) + " kHz (default " +
                       std::to_string(module::DefaultOscillatorKhz) +
                       "); instructions run 37 us, Clear and Home 1.52 ms at 270 kHz, longer "
                       "on a slower clock (190 kHz for the slow clones); the busy flag reads "
                       "busy that long, and a write before then is lost",
                   [&module](const std::string& value) -> Wrong {
                       const auto khz = DecimalNumber(value);
                       // The limits belong to IsValidOscillator; the message prints the same
                       // constants as the help, so the range shown stays in step in both places.
                       if (!khz || !module::IsValidOscillator(*khz)) {
                           return "'" + value + "' is not an oscillator for --oscillator; give " +
                                  std::to_string(module::LowestOscillatorKhz) + "-" +
                                  std::to_string(module::HighestOscillatorKhz) + " kHz";
                       }
                       module.oscillatorKhz = *khz;
                       return std::nullopt;
                   }},
            Option{"--fault",
                   "KIND",
                   {},
                   FaultHelp(),
                   [&module](const std::string& value) -> Wrong {
                       const module::FaultChoice choice = module::ParseFault(value);
                       // ParseFault explains a bad kind itself, and its reason is passed on. This
                       // comes before the limit, so a misspelt fault is reported as such even when
                       // the module already has its full number.
                       if (!choice.fault) {
                           return "--fault " + value + ": " + choice.error;
                       }
                       // Checked before adding, so the list can reach MostFaults but not pass it.
                       // Faults are appended in the order given, without comparing them with those
                       // already there.
                       if (module.faults.size() >= module::MostFaults) {
                           return "--fault " + value + ": a module has at most " +
                                  std::to_string(module::MostFaults) + " faults at once";
                       }
                       module.faults.push_back(*choice.fault);
                       return std::nullopt;
                   }},
            Option{"--rom",
                   "A00|A02",
                   {},
                   "the character ROM (default A00):\n"
                   "A00, Japanese: ASCII with the yen sign and two arrows, katakana and "
                   "Japanese punctuation, Greek letters and mathematical symbols\n"
                   "A02, European: ASCII, Western European letters with accents at their "
                   "Latin-1 codes, Cyrillic and Greek letters, arrows, music and other symbols",
                   [&module](const std::string& value) -> Wrong {
                       const auto rom = RomFrom(value);
                       if (!rom) {
                           return "'" + value + "' is not a character ROM for --rom";
                       }
                       module.rom = *rom;
                       return std::nullopt;
                   }},
            Option{"--vcd",
                   "FILE",
                   {},
                   "write the port's pin trace to FILE as a value change dump",
                   [&into](const std::string& value) -> Wrong {
                       // An empty name is refused here because it could only fail later, when the
                       // trace is opened. Whether a real name can be written is not tested at this
                       // point.
                       if (value.empty()) {
                           return "option '--vcd' needs a file name";
                       }
                       into.vcdPath = value;
                       return std::nullopt;
                   }},
        },
        [&module, given] {
            // These rules need several options at once, and the options may come in any order, so
            // no single handler can apply them. The clash goes first: with --size and --columns
            // both given, the stored size is a mixture of the two, and an error about that size
            // would mislead.
            if (auto conflict = SizeConflict(*given)) {
                return conflict;
            }
            return SizeError(module);
        },
        {},
    };
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    // Declared before the form because the form's handlers point into it.
    SimOptions options;
    // The program's options are included with refusing handlers, so that --keep-open without "--"
    // gets an explanation of where it belongs instead of being unknown.
    commandline::CommandForm form =
        PanelForm({ModuleOptionGroup(options), ProgramOptionsOutsideTheirForm()});
    std::vector<std::string> programForm = ProgramFormItems();
    // The hint ends in "--" because that is the argument by which AsksForProgram recognises the
    // program form.
    programForm.push_back("(PROGRAM on the module: --help --)");
    form.otherForms.push_back(std::move(programForm));
    return Parse(form, arguments, options);
}

// Here the caller's group takes the place of the program form's options, and no other form is
// added to the usage. The handlers in `more` write wherever the caller pointed them; only the
// module's options come back in the result.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             commandline::OptionGroup more) {
    SimOptions options;
    return Parse(PanelForm({ModuleOptionGroup(options), std::move(more)}), arguments, options);
}

} // namespace veldrin::sim
