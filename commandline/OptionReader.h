#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veldrin::commandline {

// The exit status of a command line that names an option or a value wrongly.
inline constexpr int BadOptionExitStatus = 2;

// What an option does with the value it was given (empty for a flag): sets
// what the option stands for and returns nothing, or returns what is wrong
// with the value, e.g. "'17' is not a module width for --columns".
using TakeValue = std::function<std::optional<std::string>(const std::string& value)>;

// One row of a command line's table of options. Each option with a value
// takes it as "--name value" or "--name=value"; the last one given counts.
struct Option {
    std::string name;     // "--columns"
    std::string value;    // what it takes, as the usage names it ("N"); empty for a flag
    std::string accepted; // the values the one-line error lists, when other than `value`
    std::string help;     // its text in --help: each line wrapped under its own indent
    TakeValue take;
};

// Options that belong together, and what they demand of each other once
// every argument is taken ("--record records the calls that --serve takes").
struct OptionGroup {
    std::vector<Option> options;
    std::function<std::optional<std::string>()> check;
    // When set, the usage names the group so, "[module options]", in place
    // of listing its options, which another form's usage shows.
    std::string summary;
    // The options of another form of the program, which this form only
    // names in its accepted list: its usage leaves them to that form's, and
    // their takes say what they need.
    bool otherForm = false;
};

// One form of a program's command line: its options, what follows "--" if
// anything does, and the text around the options in its usage. --help (-h)
// and --version come with every form.
struct CommandForm {
    std::string program; // "veldrin-sim": the usage's name and each error's start
    std::string version; // what --version shows after the name
    std::vector<OptionGroup> groups;
    // What the arguments after "--" are, "PROGRAM [ARGUMENT...]"; empty when
    // the form takes none, and "--" is then an unknown option.
    std::string afterSeparator;
    // The program's other forms, each as the items its usage line shows.
    std::vector<std::vector<std::string>> otherForms;
    std::string about;   // what the program does, after the forms
    std::string closing; // after the options: the exit statuses
};

// The outcome of reading a command line: every argument taken, or the exit
// status and the text to show instead (the usage or the version, status 0;
// one line naming what was wrong and what is accepted, BadOptionExitStatus).
struct Reading {
    bool complete = false;
    int exitStatus = 0;
    std::string message;
    std::vector<std::string> program; // the arguments after "--"
};

// Reads the arguments after the program's name into what the form's options
// set, in order, then runs each group's check.
[[nodiscard]] Reading Read(const CommandForm& form, const std::vector<std::string>& arguments);

// "veldrin-sim: WHAT; accepted: --columns 8|16|20|24|40, ..., --help, --version\n".
[[nodiscard]] std::string ErrorLine(const CommandForm& form, const std::string& what);

// The form's usage line as items, "[--keep-open]", "-- PROGRAM [ARGUMENT...]",
// for the usage of another form of the same program.
[[nodiscard]] std::vector<std::string> FormItems(const CommandForm& form);

// What --help shows: the forms, the about text, each option with its help,
// the closing text; no line wider than UsageWidth where words allow.
[[nodiscard]] std::string UsageText(const CommandForm& form);

inline constexpr std::size_t UsageWidth = 80;

} // namespace veldrin::commandline
