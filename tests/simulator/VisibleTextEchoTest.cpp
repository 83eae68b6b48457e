/*
 * Checks the text frames that an echo prints for a simulated display module, and the one-line
 * status text built from a module's state. Writes from the driver, a raw port or a program's bus
 * change the module. ModuleChanges turns them into a Changed signal that waits for the event loop,
 * or is given at once when OperationFinished is called, and the echo then prints the glass if its
 * text differs from the last frame. The tests therefore run processEvents themselves before they
 * read a stream, except where they check what happens without it. The status tests need no echo
 * and ask ModuleStatusText directly.
 */
#include "tests/module/DrivenModule.h"
#include "tests/module/ProgramBus.h"

#include "simulator/qt/ModuleChanges.h"
#include "simulator/qt/ModuleStatus.h"
#include "simulator/qt/VisibleTextEcho.h"

#include "driver/PortRegisters.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <sstream>

using veldrin::module::ModuleOptions;
using veldrin::sim::ModuleChanges;
using veldrin::sim::ModuleStatusText;
using veldrin::sim::VisibleTextEcho;
using namespace veldrin::module::testing;

namespace {

// The echo and its streams over one driven module.
struct EchoFixture {
    // Without options the module has two lines of 16 characters, the size of the Greeting frame.
    explicit EchoFixture(veldrin::module::ModuleOptions options = {}) : display(options) {}

    // What was printed since the last call, once queued reports have run.
    std::string NewLines() {
        QCoreApplication::processEvents();
        std::string text = lines.str();
        // Emptied after the copy is taken, so the next call returns just the frames printed from
        // here on. The diagnostics stream is not emptied and grows over the whole test.
        lines.str({});
        return text;
    }

    // The order of these members matters: changes is built from the display's module, and echo
    // from the module, changes and both streams. Members are built in declaration order and
    // destroyed in reverse, so echo comes last and goes first.
    DrivenModule display;
    ModuleChanges changes{display.module};
    std::ostringstream lines;
    std::ostringstream diagnostics;
    VisibleTextEcho echo{display.module, changes, lines, diagnostics};
};

// The text that InitializeDisplay leaves on the glass, as one frame: a line per row, padded to 16
// characters between the bars, so "LCD" is followed by 13 spaces.
const std::string Greeting = "|LCD             |\n"
                             "|Initialized     |\n";

} // namespace

// Qt Test runs the private slots one after another on a single object. Each slot builds its own
// module, so none depends on what an earlier one left behind.
class VisibleTextEchoTest : public QObject {
    Q_OBJECT

private slots:
    void OneOperationGivesOneChangeSignalAfterItHasFinished();
    void PrintsTheTwoLinesOncePerOperationThatChangesThem();
    void EachFinishedOperationPrintsAtOnceAlsoBeforeTheQueueRuns();
    void PadsToTheModulesWidth();
    void PrintsTheChosenRomsCharactersInUtf8();
    void PrintsFourLinesForAFourLineModule();
    void PrintsBlankLinesWhileTheDisplayIsOff();
    void AtEachChangeEveryTextOfAProgramsBatchIsPrinted();
    void ReportsEachTimingViolationOnceOnDiagnostics();
    void StatusLineShowsModeAddressAndTiming();
    void StatusLineSaysWhatTheGlassShowsWithoutText();
    void StatusLineNamesAWiringAndAnOscillatorOtherThanVeldrinsOwn();
};

void VisibleTextEchoTest::OneOperationGivesOneChangeSignalAfterItHasFinished() {
    DrivenModule display;
    ModuleChanges changes(display.module);
    QSignalSpy changed(&changes, &ModuleChanges::Changed);

    display.driver.InitializeDisplay(); // dozens of writes that change the module
    QCOMPARE(changed.count(), 0);       // nothing before control returns to the event loop
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    // A second pass with no write in between: the signal must not be queued again by its own
    // delivery.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
}

void VisibleTextEchoTest::PrintsTheTwoLinesOncePerOperationThatChangesThem() {
    EchoFixture fixture;
    QCOMPARE(fixture.NewLines(), std::string()); // the blank module at power-on prints nothing

    fixture.display.driver.InitializeDisplay();
    QCOMPARE(fixture.NewLines(), Greeting); // only the finished text, not the cleared screen

    // 15 characters, so one space of padding before the bar.
    fixture.display.Send(U"Send this data.");
    QCOMPARE(fixture.NewLines(), std::string("|Send this data. |\n"
                                             "|                |\n"));

    fixture.display.driver.ReturnHome(); // the cursor moves, the text stays
    QCOMPARE(fixture.NewLines(), std::string());

    fixture.display.Send(U"Send this data."); // cleared and rewritten the same
    QCOMPARE(fixture.NewLines(), std::string());

    fixture.display.driver.ClearDisplay();
    QCOMPARE(fixture.NewLines(), std::string("|                |\n"
                                             "|                |\n"));
    // The same greeting as before prints again, because a new frame is compared with the last one
    // printed, here the blank one, and not with older ones.
    fixture.display.driver.InitializeDisplay();
    QCOMPARE(fixture.NewLines(), Greeting);
    QCOMPARE(fixture.diagnostics.str(), std::string());
}

// Fast clicks: the operations run back to back before the event loop takes
// the queued signal; the panel's word at each end prints each of them.
void VisibleTextEchoTest::EachFinishedOperationPrintsAtOnceAlsoBeforeTheQueueRuns() {
    EchoFixture fixture;
    QSignalSpy changed(&fixture.changes, &ModuleChanges::Changed);
    const std::string blank = "|                |\n"
                              "|                |\n";
    std::string expected;
    for (int round = 0; round < 3; ++round) {
        fixture.display.driver.InitializeDisplay();
        fixture.changes.OperationFinished();
        fixture.display.driver.ClearDisplay();
        fixture.changes.OperationFinished();
        fixture.display.driver.ReturnHome(); // changes nothing: prints nothing
        fixture.changes.OperationFinished();
        expected += Greeting + blank;
    }
    // Read straight from the stream: NewLines would run the event loop first and hide whether the
    // frames were already there.
    QCOMPARE(fixture.lines.str(), expected);
    // Three rounds with two operations that change the module, the initialization and the clear,
    // give 6; the ReturnHome after a clear adds no signal.
    QCOMPARE(changed.count(), 6);
    QCOMPARE(fixture.NewLines(), expected); // the queued signals add nothing
    QCOMPARE(changed.count(), 6);
}

void VisibleTextEchoTest::PadsToTheModulesWidth() {
    // Eight columns: "Initialized" is cut to its first 8 characters and "LCD" gets 5 spaces.
    EchoFixture fixture(veldrin::module::ModuleOptions{8});
    fixture.display.driver.InitializeDisplay();
    QCOMPARE(fixture.NewLines(), std::string("|LCD     |\n"
                                             "|Initiali|\n"));
}

void VisibleTextEchoTest::PrintsTheChosenRomsCharactersInUtf8() {
    EchoFixture fixture(
        veldrin::module::ModuleOptions{16, veldrin::module::CharacterRomVariant::A02});
    fixture.display.driver.InitializeDisplay();
    // Discards the greeting's frame, so the next comparison sees the sent text alone.
    fixture.NewLines();
    fixture.display.Send(U"Grüße, café");
    // Padding counts characters, not bytes: the text has 11 characters but 14 bytes in UTF-8, as
    // ü, ß and é take two each, and it still gets 5 spaces.
    QCOMPARE(fixture.NewLines(), std::string("|Grüße, café     |\n"
                                             "|                |\n"));
}

void VisibleTextEchoTest::PrintsFourLinesForAFourLineModule() {
    EchoFixture fixture(
        veldrin::module::ModuleOptions{20, veldrin::module::CharacterRomVariant::A00, 4});
    fixture.display.driver.InitializeDisplay();
    fixture.NewLines();
    // The first 20 characters, with the space after "fox", fill line one. On a 20x4 module the
    // display memory runs on from line one into line three, so "jumps" appears there and line two
    // stays blank.
    fixture.display.Send(U"The quick brown fox jumps");
    QCOMPARE(fixture.NewLines(), std::string("|The quick brown fox |\n"
                                             "|                    |\n"
                                             "|jumps               |\n"
                                             "|                    |\n"));
}

void VisibleTextEchoTest::PrintsBlankLinesWhileTheDisplayIsOff() {
    EchoFixture fixture;
    fixture.display.driver.InitializeDisplay();
    QCOMPARE(fixture.NewLines(), Greeting);

    fixture.display.driver.WriteInstruction(DisplayOff); // the DDRAM keeps the greeting
    QCOMPARE(fixture.NewLines(), std::string("|                |\n"
                                             "|                |\n"));
    fixture.display.Send(U"unseen"); // written, but the glass stays dark
    QCOMPARE(fixture.NewLines(), std::string());

    // Switching on shows what was written in the dark. The greeting is gone, since Send cleared
    // the memory before it wrote.
    fixture.display.driver.WriteInstruction(DisplayOnBlinkOnly);
    QCOMPARE(fixture.NewLines(), std::string("|unseen          |\n"
                                             "|                |\n"));
}

// A program's writes come in batches of its link, many texts in one: at
// EchoPace::EachChange each of them is printed, at EachOperation the last.
void VisibleTextEchoTest::AtEachChangeEveryTextOfAProgramsBatchIsPrinted() {
    using veldrin::module::Register;
    using veldrin::sim::EchoPace;
    const std::string digits = "0123456789ABCDEF";
    for (const EchoPace pace : {EchoPace::EachChange, EchoPace::EachOperation}) {
        veldrin::module::fixture::ProgramBus bus;
        ModuleChanges changes(bus.Module());
        std::ostringstream lines;
        std::ostringstream diagnostics;
        VisibleTextEcho echo(bus.Module(), changes, lines, diagnostics, pace);
        veldrin::module::fixture::InitialiseByInstruction(bus, 0x38);
        QCoreApplication::processEvents();
        // Dropped after the event loop has run; a report still queued from the initialization
        // would otherwise print into the frames under test.
        lines.str({});

        // Sixteen texts, a character more each, 60 us apart, before the
        // event loop runs.
        for (const char digit : digits) {
            bus.Cycle(Register::Data, static_cast<std::uint8_t>(digit));
            // In nanoseconds: with the bus cycle's 600 ns this makes the 60 us step. That is
            // longer than the module needs for a data write, so no character is lost and the
            // diagnostics stay empty.
            bus.Wait(59'400);
        }
        QCoreApplication::processEvents();

        std::string expected;
        // EachChange expects 16 frames, from "0" with 15 spaces up to the full line. EachOperation
        // starts at length 16 and so expects the last frame alone.
        for (std::size_t length = pace == EchoPace::EachChange ? 1 : 16; length <= 16; ++length) {
            expected += "|" + digits.substr(0, length) + std::string(16 - length, ' ') + "|\n|" +
                        std::string(16, ' ') + "|\n";
        }
        QVERIFY2(lines.str() == expected, lines.str().c_str());
        QVERIFY2(diagnostics.str().empty(), diagnostics.str().c_str());
    }
}

void VisibleTextEchoTest::ReportsEachTimingViolationOnceOnDiagnostics() {
    EchoFixture fixture;
    // A clear display 1 us after power-on, long before the 15 ms the module needs.
    veldrin::PortWriter& port = fixture.display.module.Port();
    // Written to the port directly, because the test sets the time itself. The data byte goes out
    // before the pulse, so it is already on the lines when the module takes it, and the counter
    // moves 1 us on either side of the pulse.
    port.PortOut(veldrin::DataPort, 0x01);
    port.PortOut(veldrin::ControlPort, veldrin::ControlInstructionRest);
    fixture.display.counter.Set(fixture.display.counter.Now() + 1);
    port.PortOut(veldrin::ControlPort, veldrin::ControlInstructionPulse);
    fixture.display.counter.Set(fixture.display.counter.Now() + 1);
    port.PortOut(veldrin::ControlPort, veldrin::ControlInstructionRest);
    fixture.NewLines();

    const auto& violations = fixture.display.module.Violations();
    // With an empty list the comparison below would hold even if nothing had been reported.
    QVERIFY(!violations.empty());
    std::string expected;
    // Built from the module's own descriptions, so the test fixes the prefix, the order and one
    // line per violation, but not the wording of a violation.
    for (const auto& violation : violations) {
        expected += "veldrin-sim: timing: " + violation.Describe() + "\n";
    }
    QCOMPARE(fixture.diagnostics.str(), expected);

    fixture.display.driver.InitializeDisplay(); // a correct sequence adds nothing
    fixture.NewLines();
    // The stream still holds the first reports, so an equal text shows both that no violation was
    // added and that none was repeated.
    QCOMPARE(fixture.diagnostics.str(), expected);
}

void VisibleTextEchoTest::StatusLineShowsModeAddressAndTiming() {
    DrivenModule display;
    display.driver.InitializeDisplay();
    // Line two starts at address 0x40, and the 11 characters of "Initialized" move the counter on
    // by 0x0B, to 0x4B.
    QCOMPARE(ModuleStatusText(display.module),
             QStringLiteral("8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x4B | timing OK"));

    display.driver.WriteInstruction(SetCgramAddress | 0x05);
    QCOMPARE(ModuleStatusText(display.module),
             QStringLiteral("8-bit bus, 2 lines, 5x8 dots | CGRAM address 0x05 | timing OK"));

    // A second instruction while the first one's 37 us are still running: a
    // real module loses it.
    display.driver.StrobeDelayUs = 1;
    // The first of the two is carried out; the second follows too soon and is lost, which gives
    // one report and one lost write.
    display.driver.WriteInstruction(SetDdramAddress);
    display.driver.WriteInstruction(SetDdramAddress);
    const auto& reports = display.module.Reports();
    QCOMPARE(reports.Total(), std::int64_t{1});
    QVERIFY2(ModuleStatusText(display.module)
                 .endsWith(" | 1 timing report, 1 write lost, last: " +
                           QString::fromStdString(reports.Last()->Describe())),
             qPrintable(ModuleStatusText(display.module)));
}

// A glass without text says why: not initialised, or the display off; on a
// 40x4 module each half by its own controller.
void VisibleTextEchoTest::StatusLineSaysWhatTheGlassShowsWithoutText() {
    const QString notInitialised =
        QStringLiteral("not initialised: dark blocks on line one, as at power-on | ");
    const QString displayOff = QStringLiteral("display off: the glass is blank | ");
    DrivenModule display;
    QCOMPARE(ModuleStatusText(display.module),
             notInitialised + "8-bit bus, 1 line, 5x8 dots | DDRAM address 0x00 | timing OK");
    // Past the reset time the module takes the function set below, and the status keeps "timing
    // OK"; sent earlier, it would count as a violation.
    display.counter.Set(display.counter.Now() + 20'000); // after the reset's 15 ms, in us
    // 0x38 selects an 8-bit bus, two lines and 5x8 dots, so "1 line" from power-on becomes "2
    // lines".
    display.driver.WriteInstruction(0x38); // function set: initialised, the display still off
    QCOMPARE(ModuleStatusText(display.module),
             displayOff + "8-bit bus, 2 lines, 5x8 dots | DDRAM address 0x00 | timing OK");
    display.driver.WriteInstruction(DisplayOnBlinkOnly);
    QVERIFY(ModuleStatusText(display.module).startsWith("8-bit bus"));
    display.driver.WriteInstruction(DisplayOff);
    QVERIFY(ModuleStatusText(display.module).startsWith(displayOff));

    veldrin::module::fixture::ProgramBus bus(veldrin::module::fixture::ModuleOn("winamp", 40, 4));
    veldrin::module::fixture::InitialiseByInstruction(bus, 0x38);
    QVERIFY2(ModuleStatusText(bus.Module())
                 .startsWith("lines 3-4 not initialised: dark blocks on line one, as at "
                             "power-on | 8-bit bus"),
             qPrintable(ModuleStatusText(bus.Module())));
    bus.Instruction(DisplayOff);
    veldrin::module::fixture::InitialiseByInstruction(bus, 0x38, true);
    QVERIFY2(ModuleStatusText(bus.Module()).startsWith("lines 1-2 " + displayOff + "8-bit bus"),
             qPrintable(ModuleStatusText(bus.Module())));
}

void VisibleTextEchoTest::StatusLineNamesAWiringAndAnOscillatorOtherThanVeldrinsOwn() {
    veldrin::module::ModuleOptions options;
    options.wiring = veldrin::ParseWiring("4bit").wiring.value();
    options.oscillatorKhz = 190;
    const DrivenModule display(options);
    // The wiring does not alter the bus mode shown: the module starts in 8-bit mode and stays
    // there until a function set, even on the "4bit" wiring. Wiring and oscillator follow the
    // timing, in that order.
    QCOMPARE(ModuleStatusText(display.module),
             QStringLiteral("not initialised: dark blocks on line one, as at power-on | 8-bit "
                            "bus, 1 line, 5x8 dots | DDRAM address 0x00 | timing OK | wiring "
                            "4bit (E=8,RS=6,RW=gnd,D=2-5,E2=9) | oscillator 190 kHz"));

    // Resets the oscillator too, so the line must now end with the wiring.
    options = {};
    options.wiring = veldrin::ParseWiring("E=1,RS=14,RW=16,D=2-9").wiring.value();
    const DrivenModule custom(options);
    // A wiring given by its pins instead of a name is shown as "custom", with the pins in
    // brackets.
    QVERIFY2(ModuleStatusText(custom.module).endsWith(" | wiring custom (E=1,RS=14,RW=16,D=2-9)"),
             qPrintable(ModuleStatusText(custom.module)));
}

// Supplies main and the application object, which must exist before processEvents can deliver a
// queued signal.
QTEST_MAIN(VisibleTextEchoTest)
#include "VisibleTextEchoTest.moc"
