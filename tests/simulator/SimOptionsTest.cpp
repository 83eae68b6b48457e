/*
 * Checks how ParseCommandLine turns arguments into either options or a message with an exit
 * status: 0 for help and version, 2 for a refusal. The larger tests are pairs: the slot ending in
 * _data fills a table, and Qt Test runs the slot of the same name once for each row. Two more loop
 * over the module's own tables of sizes and fault forms, so an entry added there is tested without
 * a change here. Another passes its own option group to the parser. Messages are compared as text,
 * so a reworded or newly added option means changing the expected strings here as well.
 */
#include "simulator/core/SimOptions.h"

#include <QRegularExpression>
#include <QTest>

using veldrin::module::CharacterRomVariant;
using veldrin::sim::ParseCommandLine;
using Arguments = std::vector<std::string>;

// Lets QVariant carry the argument list, which the test tables need for addColumn and QFETCH. It
// has to stand at global scope and before the first use.
Q_DECLARE_METATYPE(Arguments)

class SimOptionsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the slots by name: a _data slot is not a test itself but the table of the slot
    // it is named after, so the two must be renamed together.
    void AcceptedCommandLinesGiveTheirOptions_data();
    void AcceptedCommandLinesGiveTheirOptions();
    void BadCommandLinesGiveOneLineNamingWhatIsAccepted_data();
    void BadCommandLinesGiveOneLineNamingWhatIsAccepted();
    void HardwareOptionsGiveSizeWiringAndOscillator_data();
    void HardwareOptionsGiveSizeWiringAndOscillator();
    void EverySizeOfTheTableIsTakenAndListed();
    void FaultsAreTakenInTheirOrderAndEveryKindIsListed();
    void AGroupBesideTheModuleOptionsIsReadListedAndChecked();
    void HelpPrintsUsageAndSucceeds();
    void VersionPrintsOneLineAndSucceeds();
};

// One row for each way to give an option: with a blank, with "=", repeated, or left out. Each row
// states all four results, so an option that disturbs another one shows.
void SimOptionsTest::AcceptedCommandLinesGiveTheirOptions_data() {
    // The names and types of the columns must match the QFETCH lines of the test, which looks them
    // up at run time.
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("a02");
    QTest::addColumn<QString>("vcd");
    QTest::addColumn<int>("lines");

    // No arguments at all are accepted: 16 columns, 2 lines, character ROM A00 and no trace file.
    QTest::newRow("defaults") << Arguments{} << 16 << false << QString() << 2;
    QTest::newRow("each width") << Arguments{"--columns", "8"} << 8 << false << QString() << 2;
    QTest::newRow("20") << Arguments{"--columns", "20"} << 20 << false << QString() << 2;
    QTest::newRow("24") << Arguments{"--columns=24"} << 24 << false << QString() << 2;
    QTest::newRow("40 and A02") << Arguments{"--columns", "40", "--rom", "A02"} << 40 << true
                                << QString() << 2;
    QTest::newRow("rom A00 given") << Arguments{"--rom=A00"} << 16 << false << QString() << 2;
    QTest::newRow("trace") << Arguments{"--vcd", "out/trace.vcd"} << 16 << false
                           << QString("out/trace.vcd") << 2;
    // A repeated option replaces the earlier value, so 8 and then 20 gives 20. --fault differs:
    // its values add up.
    QTest::newRow("last one wins")
        << Arguments{"--columns", "8", "--columns", "20"} << 20 << false << QString() << 2;
    QTest::newRow("20x4") << Arguments{"--lines", "4", "--columns", "20"} << 20 << false
                          << QString() << 4;
    QTest::newRow("16x4, the default width")
        << Arguments{"--lines=4"} << 16 << false << QString() << 4;
    QTest::newRow("two lines given")
        << Arguments{"--columns", "40", "--lines", "2"} << 40 << false << QString() << 2;
}

void SimOptionsTest::AcceptedCommandLinesGiveTheirOptions() {
    QFETCH(Arguments, arguments);
    QFETCH(int, columns);
    QFETCH(bool, a02);
    QFETCH(QString, vcd);
    QFETCH(int, lines);

    const auto commandLine = ParseCommandLine(arguments);
    // QVERIFY2 leaves the test when it fails, so the optional is not dereferenced empty, and the
    // parser's own message says why it refused.
    QVERIFY2(commandLine.options.has_value(), commandLine.message.c_str());
    QCOMPARE(commandLine.options->module.columns, columns);
    QCOMPARE(commandLine.options->module.rom, a02 ? veldrin::module::CharacterRomVariant::A02
                                                  : veldrin::module::CharacterRomVariant::A00);
    // No trace file and an empty name look the same here. The row "vcd empty" among the bad
    // command lines shows that an empty name is refused, so "" can only mean none.
    QCOMPARE(QString::fromStdString(commandLine.options->vcdPath.value_or("")), vcd);
    QCOMPARE(commandLine.options->module.lines, lines);
}

// The second column holds a part of the message, enough to show that the right argument was blamed
// for the right reason. The rest of the message is the same for every row and is checked in the
// test itself.
void SimOptionsTest::BadCommandLinesGiveOneLineNamingWhatIsAccepted_data() {
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<QString>("names"); // what the message must say was wrong

    QTest::newRow("width not made") << Arguments{"--columns", "17"} << "'17' is not a module width";
    QTest::newRow("width not a number") << Arguments{"--columns", "wide"} << "'wide'";
    // The whole value must be a number: reading the leading 16 and ignoring the x would accept a
    // typing mistake.
    QTest::newRow("width with junk") << Arguments{"--columns=16x"} << "'16x'";
    QTest::newRow("width empty") << Arguments{"--columns="} << "'' is not a module width";
    QTest::newRow("unknown rom") << Arguments{"--rom", "A01"} << "'A01' is not a character ROM";
    // Values are compared with their case: A02 is taken, a02 is not.
    QTest::newRow("rom lower case") << Arguments{"--rom", "a02"} << "'a02'";
    QTest::newRow("columns without value") << Arguments{"--columns"} << "'--columns' needs a value";
    // Options of the program form are known here but refused, with a hint to the form that takes
    // them, instead of being called unknown.
    QTest::newRow("a program's option without the program")
        << Arguments{"--device", "/dev/parport1"}
        << "option '--device' is for a program on the module: give it before -- PROGRAM";
    QTest::newRow("a program's flag without the program")
        << Arguments{"--keep-open"} << "option '--keep-open' is for a program on the module";
    // The valid --columns before it does not help: one wrong argument refuses the whole command
    // line.
    QTest::newRow("rom without value") << Arguments{"--columns", "8", "--rom"} << "'--rom' needs";
    QTest::newRow("vcd without value") << Arguments{"--vcd"} << "'--vcd' needs a value";
    QTest::newRow("vcd empty") << Arguments{"--vcd="} << "'--vcd' needs a file name";
    QTest::newRow("unknown option") << Arguments{"--rows", "4"} << "unknown option '--rows'";
    QTest::newRow("lines not made")
        << Arguments{"--lines", "3"} << "'3' is not a module's line count";
    QTest::newRow("lines not a number") << Arguments{"--lines=four"} << "'four'";
    // Each value is fine alone; only the pair is wrong, so the message names both and the widths
    // that would do.
    QTest::newRow("four lines of 40")
        << Arguments{"--columns", "40", "--lines", "4"}
        << "no module has 4 lines of 40 columns; --lines 4 takes --columns 16 or 20";
    QTest::newRow("four lines of 8, lines first")
        << Arguments{"--lines", "4", "--columns", "8"} << "no module has 4 lines of 8 columns";
    // Qt's own options get no special treatment from this parser, so they are refused like any
    // other unknown one.
    QTest::newRow("Qt's own option")
        << Arguments{"-platform", "offscreen"} << "unknown option '-platform'";
    QTest::newRow("stray argument") << Arguments{"16"} << "unexpected argument '16'";
    QTest::newRow("size not made") << Arguments{"--size", "24x1"}
                                   << "'24x1' is not a module size for --size; choose 8x1, 16x1";
    // --size sets the width and the lines: beside either, one would not count.
    QTest::newRow("--columns after --size")
        << Arguments{"--size", "16x1", "--columns", "20"}
        << "--size and --columns both set the module's width; give one of them";
    // The clash is found in either order: here --size comes second, in the row above it comes
    // first.
    QTest::newRow("--lines before --size")
        << Arguments{"--lines", "4", "--size=20x2"}
        << "--size and --lines both set the module's line count; give one of them";
    // --lines takes only 2 or 4. One-line modules are chosen by --size, because 16x1 and 16x1a
    // have the same width and line count and differ only in their addressing.
    QTest::newRow("one line by --lines")
        << Arguments{"--lines", "1"} << "one-line modules: --size 8x1, 16x1, 16x1a";
    // The default wiring has no E2 pin, and a 40x4 module is taken only with a wiring that has
    // one.
    QTest::newRow("40x4 on one E")
        << Arguments{"--size", "40x4"} << "40 only with a wiring that has E2";
    // The same rule holds when the size comes from --columns and --lines, and a wiring chosen by
    // name does not get round it: lcdtime has no E2 either.
    QTest::newRow("40x4 on lcdtime")
        << Arguments{"--wiring", "lcdtime", "--columns", "40", "--lines", "4"}
        << "40 only with a wiring that has E2";
    // The data lines are D0 to D7, so D9 names none of them.
    QTest::newRow("unknown fault")
        << Arguments{"--fault", "low:D9"} << "--fault low:D9: 'D9' in low:D9 is no data line";
    QTest::newRow("unknown wiring")
        << Arguments{"--wiring", "serial"} << "--wiring serial: 'serial' is no wiring";
    // The map reads well piece by piece but gives pin 1 two signals, so the pins have to be
    // compared with each other too.
    QTest::newRow("pin twice") << Arguments{"--wiring=E=1,RS=1,D=2-9"}
                               << "pin 1 carries both E and RS";
    // 50 is a number but lies below the range of 100 to 1000 kHz; the row after it is no number at
    // all. Both are refused.
    QTest::newRow("oscillator too slow")
        << Arguments{"--oscillator", "50"}
        << "'50' is not an oscillator for --oscillator; give 100-1000 kHz";
    QTest::newRow("oscillator not a number") << Arguments{"--oscillator=fast"} << "'fast'";
}

void SimOptionsTest::BadCommandLinesGiveOneLineNamingWhatIsAccepted() {
    QFETCH(Arguments, arguments);
    QFETCH(QString, names);

    const auto commandLine = ParseCommandLine(arguments);
    // A refusal leaves no options behind, not even those read before the mistake.
    QVERIFY(!commandLine.options);
    QCOMPARE(commandLine.exitStatus, 2);
    const QString message = QString::fromStdString(commandLine.message);
    QVERIFY2(message.startsWith("veldrin-sim: "), qPrintable(message));
    // Contains, not equals: the rows give only the telling part, while the start and the end of
    // the message are checked around it.
    QVERIFY2(message.contains(names), qPrintable(message));
    // Every option, the program form's too.
    QVERIFY2(message.endsWith("; accepted: --columns 8|16|20|24|40, --lines 2|4, --size WxH, "
                              "--wiring NAME|MAP, --oscillator KHZ, --fault KIND, --rom A00|A02, "
                              "--vcd FILE, --keep-open, --device NAME, --base ADDRESS, --help, "
                              "--version\n"),
             qPrintable(message));
    // With the check below, the only line break is the last character, so a refusal is exactly one
    // line on the terminal.
    QCOMPARE(message.count('\n'), 1);
    QVERIFY(message.endsWith('\n'));
}

// The size can come from --size or from --columns with --lines; both ways must end in the same
// fields. The split flag is the only result that tells 16x1 from 16x1a.
void SimOptionsTest::HardwareOptionsGiveSizeWiringAndOscillator_data() {
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("splitLine");
    QTest::addColumn<QString>("wiring");
    QTest::addColumn<int>("oscillatorKhz");

    QTest::newRow("defaults") << Arguments{} << 16 << 2 << false << "veldrin" << 270;
    QTest::newRow("8x1") << Arguments{"--size", "8x1"} << 8 << 1 << false << "veldrin" << 270;
    // A 16x1 module is addressed as two lines of 8, hence 16 columns, 1 line and split; 16x1a in
    // the next row has one unbroken line of 16.
    QTest::newRow("16x1 as 8x2") << Arguments{"--size=16x1"} << 16 << 1 << true << "veldrin" << 270;
    QTest::newRow("16x1 one line")
        << Arguments{"--size", "16x1a"} << 16 << 1 << false << "veldrin" << 270;
    // 40x4 is taken here because winamp has an E2 pin, number 17. In the next row 4bit has one
    // too, on pin 9.
    QTest::newRow("40x4 on winamp")
        << Arguments{"--size", "40x4", "--wiring", "winamp"} << 40 << 4 << false << "winamp" << 270;
    QTest::newRow("40x4 on 4bit by columns and lines")
        << Arguments{"--wiring=4bit", "--columns", "40", "--lines", "4"} << 40 << 4 << false
        << "4bit" << 270;
    // A map written out instead of a preset gets the name "custom". D=2-5 gives four data pins,
    // and RW may have a pin of its own instead of being tied to ground.
    QTest::newRow("custom map and a slow clone")
        << Arguments{"--wiring", "E=1,RS=14,RW=16,D=2-5", "--oscillator", "190"} << 16 << 2 << false
        << "custom" << 190;
}

void SimOptionsTest::HardwareOptionsGiveSizeWiringAndOscillator() {
    QFETCH(Arguments, arguments);
    QFETCH(int, columns);
    QFETCH(int, lines);
    QFETCH(bool, splitLine);
    QFETCH(QString, wiring);
    QFETCH(int, oscillatorKhz);

    const auto commandLine = ParseCommandLine(arguments);
    QVERIFY2(commandLine.options.has_value(), commandLine.message.c_str());
    // A reference into commandLine, which therefore has to stay a named local and outlive it.
    const auto& module = commandLine.options->module;
    QCOMPARE(module.columns, columns);
    QCOMPARE(module.lines, lines);
    QCOMPARE(module.splitLine, splitLine);
    QCOMPARE(QString::fromStdString(module.wiring.name), wiring);
    QCOMPARE(module.oscillatorKhz, oscillatorKhz);
}

// Both ways of writing the option are used, and the two faults must be kept side by side in the
// order given.
void SimOptionsTest::FaultsAreTakenInTheirOrderAndEveryKindIsListed() {
    const auto commandLine = ParseCommandLine({"--fault", "low:D3", "--fault=swap:D1,D0"});
    QVERIFY2(commandLine.options.has_value(), commandLine.message.c_str());
    const auto& faults = commandLine.options->module.faults;
    QCOMPARE(faults.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(faults[0].Name()), QString("D3 stuck low"));
    // The lines were given as D1,D0 but the name puts the lower one first, so the order inside a
    // swap makes no difference to the text.
    QCOMPARE(QString::fromStdString(faults[1].Name()), QString("D0 and D1 swapped"));

    const std::string help = ParseCommandLine({"--help"}).message;
    for (const veldrin::module::FaultForm& form : veldrin::module::FaultForms()) {
        // The blanks around the form are part of the search: two before it as in the option list
        // and one after it, so a form that only begins another one does not count as listed.
        QVERIFY2(help.find("  " + std::string(form.form) + " ") != std::string::npos,
                 std::string(form.form).c_str());
    }
}

// Each size in the module's table must be accepted by --size, set the right fields, and be named
// both in the help and in the refusal of a wrong size.
void SimOptionsTest::EverySizeOfTheTableIsTakenAndListed() {
    const std::string help = ParseCommandLine({"--help"}).message;
    // 9x9 is not made, so this gives the message that lists the sizes to choose from.
    const std::string refusal = ParseCommandLine({"--size", "9x9"}).message;
    for (const veldrin::module::ModuleSize& size : veldrin::module::ModuleSizes) {
        const std::string name(size.name);
        // winamp for every size, because 40x4 needs a wiring with E2 and the others take one as
        // well.
        const auto commandLine = ParseCommandLine({"--size", name, "--wiring", "winamp"});
        QVERIFY2(commandLine.options.has_value(), commandLine.message.c_str());
        QCOMPARE(commandLine.options->module.columns, size.columns);
        QCOMPARE(commandLine.options->module.lines, size.lines);
        QCOMPARE(commandLine.options->module.splitLine,
                 size.addressing == veldrin::module::Addressing::SplitLine);
        // Named whole: followed by punctuation, " or" or the line's end.
        const QRegularExpression named("[ :]" + QRegularExpression::escape(name.c_str()) +
                                       "([,.;]| or|\n)");
        // The pattern wants a blank or colon before the name and an end after it. In "16x1, 16x1a"
        // the name 16x1 matches at the comma but not inside 16x1a, so a missing 16x1 is not hidden
        // by its longer neighbour.
        QVERIFY2(named.match(QString::fromStdString(help)).hasMatch(), name.c_str());
        QVERIFY2(named.match(QString::fromStdString(refusal)).hasMatch(), name.c_str());
    }
}

void SimOptionsTest::AGroupBesideTheModuleOptionsIsReadListedAndChecked() {
    using veldrin::commandline::OptionGroup;
    using Wrong = std::optional<std::string>;
    // Shared by reference between the option's action, which sets it, and the group's check, which
    // reads it; it must outlive every group made below.
    bool serve = false;
    // Builds a new group for each call of the parser. The groups are separate but all work on the
    // one flag above, so its value carries over from one parse to the next.
    const auto group = [&serve] {
        return OptionGroup{
            {{"--serve",
              {},
              {},
              "serve the module",
              [&serve](const std::string&) -> Wrong {
                  // The text passed to the action is ignored, as --serve is a flag. Returning
                  // nullopt means nothing was wrong; a string would be the complaint.
                  serve = true;
                  return std::nullopt;
              }}},
            [&serve]() -> Wrong { return serve ? std::nullopt : Wrong("this form needs --serve"); },
            {}};
    };
    const auto served = ParseCommandLine({"--columns", "20", "--serve"}, group());
    QVERIFY2(served.options.has_value(), served.message.c_str());
    QCOMPARE(served.options->module.columns, 20);
    // Shows that the action really ran; the options alone would not tell, since they hold only
    // what the module needs.
    QVERIFY(serve);

    // The parse before left the flag set. Without this reset the group's check would pass and the
    // refusal below would not come.
    serve = false;
    const auto unserved = ParseCommandLine({"--columns", "20"}, group());
    QCOMPARE(unserved.exitStatus, 2);
    // The check gives only its own few words; the parser adds the program's name before and the
    // accepted options after. --serve now stands where the program form's --keep-open, --device
    // and --base stand by default.
    QCOMPARE(
        unserved.message,
        std::string("veldrin-sim: this form needs --serve; accepted: --columns "
                    "8|16|20|24|40, --lines 2|4, --size WxH, --wiring NAME|MAP, "
                    "--oscillator KHZ, --fault KIND, --rom A00|A02, --vcd FILE, --serve, --help, "
                    "--version\n"));

    // Its usage lists the group's options and names no program form, which
    // only the Linux form has.
    const std::string help = ParseCommandLine({"--help"}, group()).message;
    // The flag is still false here, yet help is printed: asking for help comes before the group's
    // complaint about a missing --serve.
    QVERIFY2(help.find(" [--vcd FILE] [--serve]\n") != std::string::npos, help.c_str());
    QVERIFY2(help.find("  --serve        serve the module\n") != std::string::npos, help.c_str());
    QVERIFY2(help.find("PROGRAM") == std::string::npos, help.c_str());
    const std::string linuxHelp = ParseCommandLine({"--help"}).message;
    QVERIFY2(linuxHelp.find("[module options] [--keep-open] [--device NAME]") != std::string::npos,
             linuxHelp.c_str());
    // The program form's options are the program form's: not in the panel's
    // usage line nor among its options.
    QVERIFY2(linuxHelp.find("[--vcd FILE]\n") != std::string::npos, linuxHelp.c_str());
    // Looks for an entry in the option list, which starts a line with two blanks. The bare name
    // would not do, because the usage shown above does mention --keep-open in brackets.
    QVERIFY2(linuxHelp.find("\n  --keep-open") == std::string::npos, linuxHelp.c_str());
}

void SimOptionsTest::HelpPrintsUsageAndSucceeds() {
    // The short form -h counts as well, also after other options that are valid.
    for (const Arguments& arguments : {Arguments{"--help"}, Arguments{"--columns", "8", "-h"}}) {
        const auto commandLine = ParseCommandLine(arguments);
        QVERIFY(!commandLine.options);
        QCOMPARE(commandLine.exitStatus, 0);
        QVERIFY(commandLine.message.starts_with("Usage: veldrin-sim "));
        // Each preset with its pins.
        for (const char* preset :
             {"veldrin  E=1,RS=14,RW=gnd,D=2-9", "winamp   E=1,RS=16,RW=14,D=2-9,E2=17",
              "lcdtime  E=16,RS=1,RW=14,D=2-9", "4bit     E=8,RS=6,RW=gnd,D=2-5,E2=9"}) {
            // The pins are compared with the padding between name and map, so both the wiring and
            // the alignment of the table are fixed here.
            QVERIFY2(commandLine.message.find(preset) != std::string::npos, preset);
        }
    }
}

void SimOptionsTest::VersionPrintsOneLineAndSucceeds() {
    // Like help, --version wins over options given before it, which are dropped.
    for (const Arguments& arguments :
         {Arguments{"--version"}, Arguments{"--rom", "A02", "--version"}}) {
        const auto commandLine = ParseCommandLine(arguments);
        QVERIFY(!commandLine.options);
        QCOMPARE(commandLine.exitStatus, 0);
        const QString message = QString::fromStdString(commandLine.message);
        // Three numbers with dots and one line break, for example "veldrin-sim 1.2.3"; the numbers
        // themselves are left open so that a new release does not break the test.
        QVERIFY2(QRegularExpression("^veldrin-sim \\d+\\.\\d+\\.\\d+\n$").match(message).hasMatch(),
                 qPrintable(message));
    }
}

// Runs the tests without making an application object, as parsing needs none. The include after it
// brings in moc's output, required because the Q_OBJECT class is declared in a source file and not
// in a header.
QTEST_APPLESS_MAIN(SimOptionsTest)
#include "SimOptionsTest.moc"
