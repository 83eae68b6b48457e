/*
 * Reads a command line against a table of options, and builds the usage and error texts from the
 * same table, so that what is accepted and what is shown stay together. Reading walks the
 * arguments once, hands each value to its option's own function, then runs the groups' checks, and
 * stops at the first error. The texts are made in layers: text is split into words, words are laid
 * on lines of limited width, and each line of the source keeps its own indent.
 */
#include "commandline/OptionReader.h"

#include <algorithm>

namespace veldrin::commandline {

namespace {

// Where an option's help starts, after "  --name VALUE" and at least one
// space; a longer name is followed by two spaces instead.
constexpr std::size_t HelpColumn = 17;

// The pointer leads into the form itself, so it holds as long as the form does. With a name listed
// twice, the first in group order is found.
const Option* Find(const CommandForm& form, const std::string& name) {
    for (const OptionGroup& group : form.groups) {
        for (const Option& option : group.options) {
            if (option.name == name) {
                return &option;
            }
        }
    }
    return nullptr;
}

Reading Bad(const CommandForm& form, const std::string& what) {
    return {false, BadOptionExitStatus, ErrorLine(form, what), {}};
}

std::string Label(const Option& option) {
    return option.value.empty() ? option.name : option.name + " " + option.value;
}

// The words of a line; spaces beyond the one between two words stay with the
// word before them, so that a table's columns keep their places.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed. "a   b" becomes
    // "a  " and "b": the first space closes the word, the other two are appended to it. Leading
    // spaces are dropped, as there is no word yet to carry them.
    for (const char c : text + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        } else if (!words.empty()) {
            words.back() += ' ';
        }
    }
    if (!words.empty()) {
        // Takes off the added space and those at the line's end, which would count towards the
        // width.
        words.back().erase(words.back().find_last_not_of(' ') + 1);
    }
    return words;
}

// The items laid out on lines of at most UsageWidth: the first line starts
// with `first`, the others with `indent`; an item wider than a line stands
// on a line of its own.
std::string Lay(const std::string& first, const std::string& indent,
                const std::vector<std::string>& items) {
    std::string text = first;
    std::size_t lineStart = 0;
    bool lineHasItem = false;
    for (const std::string& item : items) {
        // The 1 is the space that joins the item to the line. A line of 70 characters still takes
        // an item of 9, making 80, but not one of 10. Without lineHasItem, an item wider than the
        // line would leave an empty line before it.
        if (lineHasItem && text.size() - lineStart + 1 + item.size() > UsageWidth) {
            // The last word may carry spaces meant to separate it from the next one, which now
            // starts a new line.
            text.erase(text.find_last_not_of(' ') + 1);
            text += "\n";
            lineStart = text.size();
            text += indent;
            lineHasItem = false;
        }
        text += (lineHasItem ? " " : "") + item;
        lineHasItem = true;
    }
    return text + "\n";
}

// Each line of `text` wrapped under the indent it starts with, beyond
// `indent`; the first one starts with `first` in place of `indent`. An empty
// line stays a blank line.
std::string Wrap(const std::string& first, const std::string& indent, const std::string& text) {
    std::string wrapped;
    std::size_t start = 0;
    bool firstLine = true;
    // The comparison includes the text's size so that an empty last line counts: "a\n" gives the
    // line and then a blank one, and an empty text gives one blank line.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const std::vector<std::string> words = Words(line);
        if (words.empty()) {
            wrapped += "\n";
        } else {
            // The line's leading spaces, which Words drops, are put back on its first line and on
            // those it wraps into. The search finds a character here because the line has at least
            // one word.
            const std::string own(line.find_first_not_of(' '), ' ');
            wrapped += Lay((firstLine ? first : indent) + own, indent + own, words);
        }
        firstLine = false;
        start = end + 1;
    }
    return wrapped;
}

std::string OptionHelp(const std::string& label, const std::string& help) {
    std::string first = "  " + label;
    // "  --columns N" has 13 characters and gets 4 spaces; "  --wiring NAME|MAP" has 19 and gets
    // two, so its help starts further right while the wrapped lines still start at the column.
    first += first.size() < HelpColumn ? std::string(HelpColumn - first.size(), ' ') : "  ";
    return Wrap(first, std::string(HelpColumn, ' '), help);
}

std::string AcceptedList(const CommandForm& form) {
    std::string list;
    const auto add = [&list](const std::string& entry) {
        list += (list.empty() ? "" : ", ") + entry;
    };
    // Goes through all groups, including those that the usage folds into a summary or leaves to
    // another form, since Read accepts their options too.
    for (const OptionGroup& group : form.groups) {
        for (const Option& option : group.options) {
            add(option.accepted.empty() ? Label(option) : option.name + " " + option.accepted);
        }
    }
    add("--help");
    add("--version");
    if (!form.afterSeparator.empty()) {
        add("-- " + form.afterSeparator);
    }
    return list;
}

} // namespace

Reading Read(const CommandForm& form, const std::vector<std::string>& arguments) {
    // The loop stops at the first "--", so a --help or an unknown option behind it belongs to the
    // program to run and is not read here.
    const auto end = form.afterSeparator.empty()
                         ? arguments.end()
                         : std::find(arguments.begin(), arguments.end(), "--");
    for (auto it = arguments.begin(); it != end; ++it) {
        const std::string& argument = *it;
        // Answers as soon as it is met: a wrong option before it is reported instead, and what
        // comes after it is not looked at. Options before it have already been taken.
        if (argument == "--help" || argument == "-h") {
            return {false, 0, UsageText(form), {}};
        }
        if (argument == "--version") {
            return {false, 0, form.program + " " + form.version + "\n", {}};
        }
        std::string name = argument;
        std::optional<std::string> value;
        // Splits at the first equals sign only, so "--wiring=E=1,RS=14" gives the name "--wiring"
        // and the value "E=1,RS=14".
        if (const auto equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const Option* option = Find(form, name);
        if (option == nullptr) {
            return Bad(form, argument.starts_with("-") ? "unknown option '" + argument + "'"
                                                       : "unexpected argument '" + argument + "'");
        }
        // Tests whether a value was given, not whether it has text, so a flag written with a bare
        // "=" at its end is refused too.
        if (option->value.empty() && value) {
            return Bad(form, "option '" + name + "' takes no value");
        }
        if (!option->value.empty() && !value) {
            // Compares with the separator's place, not the end of the arguments, so that "--" is
            // not swallowed as a value where the form uses it.
            if (it + 1 == end) {
                return Bad(form, "option '" + name + "' needs a value");
            }
            value = *++it;
        }
        // The option's effect happens here, at once; when a later argument is wrong, the values
        // set so far stay set.
        if (const auto wrong = option->take(value.value_or(""))) {
            return Bad(form, *wrong);
        }
    }
    // Run after all arguments, so that options which depend on each other may come in either
    // order.
    for (const OptionGroup& group : form.groups) {
        if (group.check) {
            if (const auto wrong = group.check()) {
                return Bad(form, *wrong);
            }
        }
    }
    Reading reading{true, 0, {}, {}};
    if (!form.afterSeparator.empty()) {
        // Refuses three cases: no "--" at all, nothing after it, and an empty program name. The
        // order matters, as end + 1 may be formed only when end is not the end of the arguments.
        if (end == arguments.end() || end + 1 == arguments.end() || (end + 1)->empty()) {
            return Bad(form, "'--' needs the program to run after it");
        }
        reading.program.assign(end + 1, arguments.end());
    }
    return reading;
}

std::string ErrorLine(const CommandForm& form, const std::string& what) {
    return form.program + ": " + what + "; accepted: " + AcceptedList(form) + "\n";
}

std::vector<std::string> FormItems(const CommandForm& form) {
    std::vector<std::string> items;
    for (const OptionGroup& group : form.groups) {
        if (group.otherForm) {
            continue;
        }
        if (!group.summary.empty()) {
            items.push_back("[" + group.summary + "]");
            continue;
        }
        for (const Option& option : group.options) {
            items.push_back("[" + Label(option) + "]");
        }
    }
    if (!form.afterSeparator.empty()) {
        items.push_back("-- " + form.afterSeparator);
    }
    return items;
}

std::string UsageText(const CommandForm& form) {
    const std::string name = form.program + " ";
    // As wide as "Usage: " and the program's name, so wrapped items line up under the first one.
    // `other` has the same width, its seven spaces replacing "Usage: ", and shares this indent.
    const std::string under(std::string("Usage: ").size() + name.size(), ' ');
    const std::string other = "       " + name;
    std::string text = Lay("Usage: " + name, under, FormItems(form));
    for (const std::vector<std::string>& items : form.otherForms) {
        text += Lay(other, under, items);
    }
    text += other + "--help | --version\n";
    text += "\n" + Wrap("", "", form.about) + "\n";
    for (const OptionGroup& group : form.groups) {
        // The same groups whose options FormItems lists one by one get their help here.
        if (group.summary.empty() && !group.otherForm) {
            for (const Option& option : group.options) {
                text += OptionHelp(Label(option), option.help);
            }
        }
    }
    text += OptionHelp("--help", "show this text");
    text += OptionHelp("--version", "show the program's version");
    if (!form.closing.empty()) {
        text += "\n" + Wrap("", "", form.closing);
    }
    return text;
}

} // namespace veldrin::commandline
