// The option reader over a small table: what each option sets, the one-line
// error that names what is accepted, the program after "--", and a usage made
// from the table alone.
#include "commandline/OptionReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veldrin::commandline {
namespace {

using Arguments = std::vector<std::string>;
using Wrong = std::optional<std::string>;

// What the table's options set.
struct Chosen {
    // 0 stands for "not given", which works because the smallest accepted size is 1.
    int size = 0;
    bool quiet = false;
    std::string trace;
};

// --size N (1-9), --quiet, --trace FILE; --trace only with --size.
CommandForm Form(Chosen& chosen, std::string afterSeparator = {}) {
    // The setters hold `chosen` by reference, so it must outlive the form. With `afterSeparator`
    // left empty the form takes no program, and "--" is then an unknown option.
    OptionGroup group{
        {
            {"--size", "N", "1-9", "how big, from 1 to 9",
             [&chosen](const std::string& value) -> Wrong {
                 // The length is tested first, so an empty value is refused before value[0] is
                 // looked at; "10" fails on length and "0" on range.
                 if (value.size() != 1 || value[0] < '1' || value[0] > '9') {
                     return "'" + value + "' is no size for --size";
                 }
                 // The digits follow each other in the character set, so '3' - '0' is 3.
                 chosen.size = value[0] - '0';
                 return std::nullopt;
             }},
            {"--quiet",
             {},
             {},
             "say nothing",
             [&chosen](const std::string&) -> Wrong {
                 chosen.quiet = true;
                 return std::nullopt;
             }},
            {"--trace",
             "FILE",
             {},
             "write the trace to FILE",
             [&chosen](const std::string& value) -> Wrong {
                 chosen.trace = value;
                 return std::nullopt;
             }},
        },
        [&chosen]() -> Wrong {
            // Judges the options together and not one by one, so it can only run once all are
            // read: --trace may come before its --size.
            if (!chosen.trace.empty() && chosen.size == 0) {
                return "--trace traces a --size: give both";
            }
            return std::nullopt;
        },
        {},
    };
    return {"tool", "1.2.3",         {group},          std::move(afterSeparator),
            {},     "Does a thing.", "Exit status: 0."};
}

TEST(OptionReader, TakesEachValueEitherWayAndTheLastOneCounts) {
    // Both lists must end in the same choice. The second gives the trace before the size, joins
    // values with "=", and sets 7 before 3, so a reader that kept the first value would fail.
    for (const Arguments& arguments :
         {Arguments{"--size", "3", "--quiet", "--trace", "t.txt"},
          Arguments{"--trace=t.txt", "--size=7", "--quiet", "--size=3"}}) {
        Chosen chosen;
        const Reading reading = Read(Form(chosen), arguments);
        ASSERT_TRUE(reading.complete) << reading.message;
        EXPECT_EQ(chosen.size, 3);
        EXPECT_TRUE(chosen.quiet);
        EXPECT_EQ(chosen.trace, "t.txt");
        EXPECT_TRUE(reading.program.empty());
    }
}

// Covers each way an argument can be wrong: unknown, out of place, lacking a value, given one it
// does not take, refused by its setter, or refused by the group's rule. "--size=" counts as an
// empty value handed to the setter, not as a missing one.
TEST(OptionReader, ABadArgumentGetsOneLineNamingItAndWhatIsAccepted) {
    const struct {
        Arguments arguments;
        const char* what;
    } cases[] = {
        {{"--colour"}, "unknown option '--colour'"},
        {{"--colour=red"}, "unknown option '--colour=red'"},
        {{"-q"}, "unknown option '-q'"},
        {{"big"}, "unexpected argument 'big'"},
        {{"--quiet", "--size"}, "option '--size' needs a value"},
        {{"--quiet=yes"}, "option '--quiet' takes no value"},
        {{"--size", "10"}, "'10' is no size for --size"},
        {{"--size="}, "'' is no size for --size"},
        {{"--trace", "t.txt"}, "--trace traces a --size: give both"},
        {{"--size", "2", "--"}, "unknown option '--'"},
    };
    for (const auto& [arguments, what] : cases) {
        SCOPED_TRACE(what);
        Chosen chosen;
        const Reading reading = Read(Form(chosen), arguments);
        EXPECT_FALSE(reading.complete);
        EXPECT_EQ(reading.exitStatus, BadOptionExitStatus);
        // The whole message is compared. The accepted list shows the range where an option has
        // one, hence "--size 1-9", and otherwise the value's name, as in "--trace FILE".
        EXPECT_EQ(reading.message, std::string("tool: ") + what +
                                       "; accepted: --size 1-9, --quiet, --trace FILE, --help, "
                                       "--version\n");
    }
}

// The first "--" ends the tool's own options. What follows goes to the program untouched, even
// "--size" and another "--", so the size stays 0.
TEST(OptionReader, AProgramFollowsTheSeparatorWithAllItsArguments) {
    Chosen chosen;
    const Reading reading =
        Read(Form(chosen, "PROGRAM [ARGUMENT...]"), {"--quiet", "--", "run", "--size", "--"});
    ASSERT_TRUE(reading.complete) << reading.message;
    EXPECT_TRUE(chosen.quiet);
    EXPECT_EQ(chosen.size, 0);
    EXPECT_EQ(reading.program, (Arguments{"run", "--size", "--"}));

    // Three ways to have no program: nothing after the separator, an empty name after it, and no
    // separator at all. All get the same message.
    for (const Arguments& arguments :
         {Arguments{"--quiet", "--"}, Arguments{"--", ""}, Arguments{"--quiet"}}) {
        const Reading missing = Read(Form(chosen, "PROGRAM [ARGUMENT...]"), arguments);
        EXPECT_FALSE(missing.complete);
        EXPECT_EQ(missing.message,
                  "tool: '--' needs the program to run after it; accepted: --size 1-9, --quiet, "
                  "--trace FILE, --help, --version, -- PROGRAM [ARGUMENT...]\n");
    }
    // An option's value is read before the separator only.
    const Reading cut = Read(Form(chosen, "PROGRAM"), {"--size", "--", "run"});
    // "--" is not swallowed as the value of --size, so the complaint is about the option and not
    // about a bad size.
    EXPECT_NE(cut.message.find("option '--size' needs a value"), std::string::npos) << cut.message;
}

// An answered --help or --version is not complete although its status is 0: the caller has to
// print the message and stop. "--bogus" after it would be an error if it were read, so its place
// proves that reading ends there.
TEST(OptionReader, HelpAndVersionAnswerWithStatusZeroBeforeAnyLaterArgument) {
    Chosen chosen;
    for (const Arguments& arguments :
         {Arguments{"--help"}, Arguments{"--quiet", "-h", "--bogus"}}) {
        const Reading help = Read(Form(chosen), arguments);
        EXPECT_FALSE(help.complete);
        EXPECT_EQ(help.exitStatus, 0);
        // A second form from the same table must give the same text, so help is the plain usage
        // with nothing added.
        EXPECT_EQ(help.message, UsageText(Form(chosen)));
    }
    const Reading version = Read(Form(chosen), {"--version", "--bogus"});
    EXPECT_FALSE(version.complete);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.message, "tool 1.2.3\n");
}

// The usage from the table: the form's options in its line, a group with a
// summary named by it, each option's help in one column (a long name pushes
// its help along), lines wrapped at UsageWidth under their own indent, the
// spaces of a table inside a help kept.
TEST(OptionReader, TheUsageIsMadeFromTheTable) {
    Chosen chosen;
    CommandForm form = Form(chosen, "PROGRAM [ARGUMENT...]");
    // Joins the first group, so it is listed after --trace. With its indent the name takes 24
    // characters and the help column starts after 17, so the help begins two spaces past the name
    // and its next lines return to the column. The two spaces before "slow" and "normal" are kept
    // on top of that.
    form.groups.front().options.push_back(
        {"--oscillator-clock",
         "KHZ",
         {},
         "the clock, in kHz, that every instruction's time is reckoned from, and the busy "
         "flag's with it\n  slow   190\n  normal 270",
         [](const std::string&) -> Wrong { return std::nullopt; }});
    // The summary stands in for the group: the usage line shows [colours], and --colour appears
    // nowhere. Its setter can stay empty because this form is never read, only printed.
    form.groups.push_back({{{"--colour", "NAME", {}, "not listed here", {}}}, {}, "colours"});
    // Another form gets a usage line of its own, "tool --list", below the main one.
    form.otherForms.push_back({"--list"});
    EXPECT_EQ(UsageText(form),
              "Usage: tool [--size N] [--quiet] [--trace FILE] [--oscillator-clock KHZ]\n"
              "            [colours] -- PROGRAM [ARGUMENT...]\n"
              "       tool --list\n"
              "       tool --help | --version\n"
              "\n"
              "Does a thing.\n"
              "\n"
              "  --size N       how big, from 1 to 9\n"
              "  --quiet        say nothing\n"
              "  --trace FILE   write the trace to FILE\n"
              "  --oscillator-clock KHZ  the clock, in kHz, that every instruction's time is\n"
              "                 reckoned from, and the busy flag's with it\n"
              "                   slow   190\n"
              "                   normal 270\n"
              "  --help         show this text\n"
              "  --version      show the program's version\n"
              "\n"
              "Exit status: 0.\n");
    // The same items as in the usage line, in the same order but before any wrapping, the
    // separator and its program being one item.
    EXPECT_EQ(FormItems(form),
              (Arguments{"[--size N]", "[--quiet]", "[--trace FILE]", "[--oscillator-clock KHZ]",
                         "[colours]", "-- PROGRAM [ARGUMENT...]"}));
}

} // namespace
} // namespace veldrin::commandline
