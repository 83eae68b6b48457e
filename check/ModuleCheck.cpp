/*
 * Checks a module by comparing its answers with those of emulated modules run through the same
 * sequence. CheckModule first settles whether the cable and the port can read at all; if not, it
 * puts a test pattern on the glass and prints what a working and a faulty module would show.
 * Otherwise it takes the readings once and compares them with a faultless emulation. Right answers
 * lead on to timing Clear display on the busy flag, wrong ones to a search for the fault whose
 * emulation comes nearest. Findings go out through the caller's print function, and the verdict is
 * returned.
 */
#include "check/ModuleCheck.h"

#include "check/Candidates.h"
#include "check/CheckSequence.h"
#include "check/FaultAdvice.h"
#include "check/SimulatedModule.h"

#include "driver/LoadTiming.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace veldrin::check {

namespace {

using Print = std::function<void(const std::string&)>;

// Clear display at the datasheet's 270 kHz.
constexpr double ClearUsAt270Khz = 1520.0;
constexpr double DatasheetKhz = 270.0;
constexpr std::uint8_t ClearDisplayInstruction = 0x01;
// Readings of the busy flag closer together than this share of the time
// give that time as one figure.
constexpr double NarrowSpan = 0.1;

std::string Hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", unsigned{value});
    return text;
}

// Rounds to the given decimals: 1.524 with 2 gives "1.52", and 0 decimals leaves out the point.
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A cable that gives R/W no pin is taken to ground it at the module.
std::string BusText(const Wiring& wiring) {
    return std::string(wiring.FourBit() ? "4-bit bus" : "8-bit bus") +
           (wiring.PinOf(ModuleLine::RW) ? ", R/W wired" : ", R/W grounded");
}

// Where the readings of one part differ from a working module's: how many,
// and the first.
struct Mismatch {
    // With a count of 0, `first` means nothing and must not be used as an index.
    std::size_t count = 0;
    std::size_t first = 0;
};

// Both lists must be equally long, since `due` is indexed by the length of `seen`. ReadModule
// ensures it by always taking 16 CGRAM readings and 68 counter readings.
Mismatch Compare(const std::vector<std::uint8_t>& seen, const std::vector<std::uint8_t>& due) {
    Mismatch mismatch;
    // Runs from the end to the start, so the last index stored is the lowest: differences at 3 and
    // 7 give a count of 2 and a first of 3.
    for (std::size_t i = seen.size(); i-- > 0;) {
        if (seen[i] != due[i]) {
            ++mismatch.count;
            mismatch.first = i;
        }
    }
    return mismatch;
}

// Reports the greeting, the CGRAM patterns and the counter steps separately, so a module that
// fails one part still shows which others it passed.
void PrintReadings(const Readings& seen, const Readings& due, const Print& print) {
    if (seen.afterGreeting == due.afterGreeting) {
        print("ok: the module answers: its busy flag is clear and its address counter stands at " +
              Hex(due.afterGreeting) + ", where the greeting left it.");
    } else {
        print("wrong: after the greeting the busy flag and address counter read " +
              Hex(seen.afterGreeting) + ", where a working module gives " + Hex(due.afterGreeting) +
              ".");
    }
    const Mismatch cgram = Compare(seen.cgram, due.cgram);
    if (cgram.count == 0) {
        print("ok: each data line reads back as written: a walking one and a walking zero "
              "through the CGRAM.");
    } else {
        print("wrong: " + std::to_string(cgram.count) + " of the " +
              std::to_string(due.cgram.size()) +
              " bytes of the walking one and zero read back wrong from the CGRAM (the first: " +
              Hex(due.cgram[cgram.first]) + " read " + Hex(seen.cgram[cgram.first]) + ").");
    }
    const Mismatch steps = Compare(seen.steps, due.steps);
    if (steps.count == 0) {
        print("ok: the address counter steps as written, through the CGRAM and across the ends "
              "of the DDRAM's lines.");
    } else {
        print("wrong: the address counter read wrong " + std::to_string(steps.count) + " of " +
              std::to_string(due.steps.size()) + " times as it stepped (the first: " +
              Hex(due.steps[steps.first]) + " read " + Hex(seen.steps[steps.first]) + ").");
    }
}

// The single faults whose emulated module reads as this one does, or failing
// that those that come nearest, and by how many readings.
struct Diagnosis {
    std::vector<module::ModuleFault> faults;
    // Zero means that the faults listed explain every reading exactly.
    std::size_t differences = 0;
};

// The readings of a module with these faults, started quietly and after a
// ppdev claim: whichever comes nearer to what was seen.
Readings NearestReadings(const Wiring& wiring, const std::vector<module::ModuleFault>& faults,
                         const Readings& seen) {
    SimulatedModule quiet(wiring, faults);
    const Readings fromQuiet = ReadModule(quiet.Driver());
    SimulatedModule claimed(wiring, faults, SimulatedModule::Start::AfterClaim);
    const Readings fromClaim = ReadModule(claimed.Driver());
    // A tie keeps the quiet start. Trying both starts keeps the state a module was in before the
    // check from counting as a fault.
    return fromClaim.Differences(seen) < fromQuiet.Differences(seen) ? fromClaim : fromQuiet;
}

Diagnosis Diagnose(const Wiring& wiring, const Readings& seen) {
    // One more than the number of readings, 86 for the 85 that ReadModule takes, is more than any
    // candidate can differ by. The first candidate therefore always replaces this value, and the
    // result holds at least one fault.
    Diagnosis best{{}, seen.Count() + 1};
    for (const module::ModuleFault& fault : CandidateFaults(wiring)) {
        const std::size_t differences = NearestReadings(wiring, {fault}, seen).Differences(seen);
        if (differences < best.differences) {
            best = {{fault}, differences};
        } else if (differences == best.differences) {
            // Ties are kept in the order of the candidates, so the front of the list is the one
            // the check names first.
            best.faults.push_back(fault);
        }
    }
    return best;
}

// Times Clear display on the busy flag, from E's fall to the flag's fall,
// which lies between the last reading of it set and the first of it clear.
// The driver goes on waiting on the flag.
bool TimeClear(DisplayDriver& driver, const CheckSettings& settings, const Print& print) {
    // Must come before the instruction, as the time is taken from the driver's own polling of the
    // flag.
    driver.WaitOnBusyFlag();
    driver.WriteInstruction(ClearDisplayInstruction);
    const DisplayDriver::BusyTime busy = driver.LastBusyTime();
    const double usPerTick = 1e6 / static_cast<double>(driver.CounterFrequency);
    // A negative tick count means that no reading found the flag set; the time then counts from 0.
    const double lastSetUs = std::max(0.0, static_cast<double>(busy.lastSetTicks) * usPerTick);
    const double firstClearUs = static_cast<double>(busy.firstClearTicks) * usPerTick;
    // The time Clear takes is inversely proportional to the clock: 3040 us, twice the datasheet's
    // 1520, gives 135 kHz.
    const auto khzFor = [](double us) { return DatasheetKhz * ClearUsAt270Khz / us; };
    // The panel's fixed waits from E's fall to the next E's rise.
    const double allowedUs = 3.0 * LoadTiming.StrobeDelayUs + LoadTiming.SettleDelayUs;
    // The flag fell between the two readings; where they lie far apart (a
    // slow port, a busy machine) the time is given as that span.
    const bool narrow = firstClearUs - lastSetUs <= NarrowSpan * firstClearUs;
    // Readings at 1500 and 1600 us are 100 apart, within a tenth of 1600, and are given as 1.55 ms
    // and 265 kHz. Readings at 1000 and 2000 us are given as a span, 205 to 410 kHz; the longer
    // time gives the lower frequency, hence the swapped order. Without a set reading after 0 there
    // is no upper bound, and dividing by it is avoided.
    const double clearUs = (lastSetUs + firstClearUs) / 2;
    const std::string measured =
        narrow ? "Clear display kept the busy flag set for about " + Fixed(clearUs / 1000, 2) +
                     " ms: the module's oscillator runs at about " + Fixed(khzFor(clearUs), 0) +
                     " kHz (the datasheet's is 270 kHz)"
               : "Clear display kept the busy flag set for between " + Fixed(lastSetUs / 1000, 2) +
                     " and " + Fixed(firstClearUs / 1000, 2) +
                     " ms (the readings came that far apart): the module's oscillator runs at " +
                     (lastSetUs > 0 ? "between " + Fixed(khzFor(firstClearUs), 0) + " and " +
                                          Fixed(khzFor(lastSetUs), 0) + " kHz"
                                    : "at least " + Fixed(khzFor(firstClearUs), 0) + " kHz") +
                     " (the datasheet's is 270 kHz)";
    // Judged by the last reading that found the flag set, because only that proves the module was
    // still busy. A late first clear reading may come from a slow port and does not count against
    // the module.
    if (busy.lastSetTicks < 0 || lastSetUs <= allowedUs) {
        print("ok: " + measured + "; the panel's fixed " +
              Fixed(LoadTiming.SettleDelayUs / 1000.0, 2) + " ms after it suffices.");
        return true;
    }
    // A slow module is no fault where the panel itself is to wait on the flag.
    if (settings.busyFlag) {
        print("note: " + measured + ", longer than the panel's fixed " +
              Fixed(LoadTiming.SettleDelayUs / 1000.0, 2) +
              " ms; with --busy-flag the panel waits on the module instead.");
        return true;
    }
    print("fault: " + measured + "; the panel's fixed " +
          Fixed(LoadTiming.SettleDelayUs / 1000.0, 2) +
          " ms after Clear and Home is too short for it, and what follows them is lost. "
          "Start the panel with --busy-flag, which waits on the module's busy flag instead.");
    // Makes CheckModule report a module that answers correctly but is too slow for the fixed
    // waits.
    return false;
}

// The greeting and the pattern, as a module without R/W gets them.
void GreetAndShowPattern(DisplayDriver& driver) {
    Greet(driver);
    ShowTestPattern(driver);
}

// Puts all rows on one line, "ab" and "cd" as "|ab|cd|". ExplainPattern also compares these
// strings to find faults that look alike.
std::string GlassLine(const std::vector<std::string>& rows) {
    std::string line = "|";
    for (const std::string& row : rows) {
        line += row + "|";
    }
    return line;
}

// Works on emulated modules alone and leaves the real one untouched, so the pattern must already
// have been sent to it by GreetAndShowPattern.
void ExplainPattern(const Wiring& wiring, const Print& print) {
    SimulatedModule working(wiring, {});
    GreetAndShowPattern(working.Driver());
    const std::string workingGlass = GlassLine(working.Glass());
    print("A working 16x2 module now shows, the cursor off, line one then line two:");
    print("  " + workingGlass);
    print("Line one steps through D0-D3 (codes 0x40-0x4F), line two is sixteen blocks with every "
          "dot lit: turn the contrast (the potentiometer on module pin 3) until the blocks are "
          "dark and the space around them clear.");
    print("With a fault on this cable it shows instead:");
    std::vector<std::pair<std::string, std::string>> glasses; // in the candidates' order
    // Pairs are limited to neighbouring lines here, to keep the printed list short enough to
    // compare by eye.
    for (const module::ModuleFault& fault : CandidateFaults(wiring, true)) {
        SimulatedModule candidate(wiring, {fault});
        GreetAndShowPattern(candidate.Driver());
        const std::string glass = GlassLine(candidate.Glass());
        bool known = false;
        // Faults that give the same glass share one entry. The binding is by reference, so the
        // added name lands in the list itself.
        for (auto& [shown, names] : glasses) {
            if (shown == glass) {
                names += ", " + fault.Name();
                known = true;
            }
        }
        if (!known) {
            glasses.emplace_back(glass, fault.Name());
        }
    }
    for (const auto& [glass, names] : glasses) {
        // A fault that leaves the glass as a working module shows it is marked, since the pattern
        // cannot reveal it.
        print("  " + glass + (glass == workingGlass ? "  (as a working module) " : "  ") + names);
    }
    print("(A 20- or 40-column module shows the same from its left edge; the blocks of a "
          "module not yet initialised are its power-on state.)");
}

} // namespace

// The driver must have its cable, and its reader where the cable can read, before this call;
// PrepareForCheck sets both.
CheckVerdict CheckModule(DisplayDriver& driver, const CheckSettings& settings, const Print& print) {
    const Wiring& wiring = driver.Cable();
    print("Checking the module on " + settings.port + " over the cable " + wiring.name + " (" +
          wiring.Map() + "), " + BusText(wiring) + ".");
    // Either the cable rules out reading, and `why` holds the reason, or the driver has no way to
    // read the port.
    if (const auto why = WhyNoReads(wiring); why || !driver.CanRead()) {
        print("note: the module cannot answer the check: " + why.value_or("the port cannot read") +
              ". The glass shows a test pattern instead, to compare with what follows.");
        GreetAndShowPattern(driver);
        ExplainPattern(wiring, print);
        print("Result: compare the glass with the lines above; on a cable without R/W the "
              "check cannot tell by itself.");
        // Works here means only that no fault was found, as nothing could be read.
        return CheckVerdict::Works;
    }
    // Has to come before the readings: a port that stays on output returns its own bytes, which
    // would then be put down to the module.
    if (!driver.DataLinesTurnToInput()) {
        print("fault: the port reads back what it was given with its data lines turned to "
              "input: it is set to output only (SPP, Normal or Standard in the BIOS setup), so "
              "the module cannot be read. Set the port to bidirectional (PS/2), EPP or ECP in "
              "the BIOS setup, then check again.");
        GreetAndShowPattern(driver);
        ExplainPattern(wiring, print);
        print("Result: the port cannot read; the pattern on the glass is all the check can "
              "show.");
        return CheckVerdict::Fault;
    }
    print("ok: the port turns its data lines to input, so the module can be read.");

    const Readings seen = ReadModule(driver);
    // With no faults given, this is a working module in whichever starting state comes nearer to
    // what was seen.
    const Readings due = NearestReadings(wiring, {}, seen);
    PrintReadings(seen, due, print);
    const bool answersRight = seen == due;
    bool works = answersRight;
    if (answersRight) {
        // The timing depends on the busy flag, so it is taken only once the module's answers have
        // proved right.
        works = TimeClear(driver, settings, print);
    } else {
        const Diagnosis diagnosis = Diagnose(wiring, seen);
        if (diagnosis.differences > 0) {
            print("note: no single fault reads exactly so; " +
                  std::string(diagnosis.faults.size() == 1 ? "this one comes" : "these come") +
                  " nearest, " + std::to_string(diagnosis.differences) + " of " +
                  std::to_string(seen.Count()) + " readings apart.");
        }
        // The front fault gets the full advice; the others that match equally well are only named
        // below.
        print("fault: " + FaultAdvice(diagnosis.faults.front(), wiring));
        if (diagnosis.faults.size() > 1) {
            std::string others;
            // Joins the remaining names as "X", "X or Y" or "X, Y or Z". The test for the first
            // name comes before the one for the last, so a single name gets no "or".
            for (std::size_t i = 1; i < diagnosis.faults.size(); ++i) {
                others += (i == 1                             ? ""
                           : i + 1 == diagnosis.faults.size() ? " or "
                                                              : ", ") +
                          diagnosis.faults[i].Name();
            }
            print("note: a module reads the same with " + others +
                  ", which the check cannot tell apart from it: look for " +
                  (diagnosis.faults.size() == 2 ? "that" : "those") + " too.");
        }
    }
    // Sent last because the readings overwrite the CGRAM and the timing clears the display. After
    // TimeClear the driver waits on the busy flag, so the pattern also reaches a module too slow
    // for the fixed waits.
    ShowTestPattern(driver);
    if (works) {
        print("Result: the module works on this cable; the glass shows the test pattern (line "
              "one " +
              std::string(PatternLineOne) + ", line two full blocks).");
    } else if (answersRight) {
        print("Result: the module works on this cable, but too slowly for the panel's fixed "
              "waits; see above.");
    } else {
        print("Result: the module does not work as it is wired; see the faults above.");
    }
    return works ? CheckVerdict::Works : CheckVerdict::Fault;
}

} // namespace veldrin::check
