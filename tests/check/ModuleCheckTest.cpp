// The module check on emulated modules: a working one on every cable, every
// single fault named on cables with R/W, a slow clock, an output-only port,
// and the pattern with its explanation on cables without R/W.
#include "tests/module/CabledModule.h"
#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include "check/Candidates.h"
#include "check/CheckSequence.h"
#include "check/FaultAdvice.h"
#include "check/ModuleCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::check {
namespace {

using module::fixture::Line;
using module::fixture::ModuleOn;

// A module wired to the port long before the check starts: the counter
// begins 100 ms after its power-on.
struct CheckedModule {
    // Only the module and the link are named here; the other members have initialisers of their
    // own. The body runs once all are made, so the driver is ready when PrepareForCheck gets it.
    explicit CheckedModule(module::ModuleOptions options)
        : module(counter, options), link(module.ProgramPort(), counter) {
        PrepareForCheck(driver, counter, options.wiring, link);
    }

    // Each call adds to `printed`, so a second check on the same object would mix its lines with
    // the first one's.
    CheckVerdict Check(bool busyFlag = false) {
        return CheckModule(driver, {"the test port", busyFlag},
                           [this](const std::string& line) { printed.push_back(line); });
    }

    // The lines that start so, and whether any does.
    [[nodiscard]] std::vector<std::string> LinesStarting(const std::string& start) const {
        std::vector<std::string> lines;
        for (const std::string& line : printed) {
            // rfind from position 0 can match only there, which makes it a test of how the line
            // starts.
            if (line.rfind(start, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Looks inside one line at a time, so a part that runs over two printed lines is not found.
    [[nodiscard]] bool Printed(const std::string& part) const {
        for (const std::string& line : printed) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The oscillator that the timed Clear implies, as printed.
    [[nodiscard]] int OscillatorKhz() const {
        const std::string said = "oscillator runs at about ";
        for (const std::string& line : printed) {
            if (const auto at = line.find(said); at != std::string::npos) {
                // stoi stops at the first character that is no digit, so "270 kHz" gives 270.
                return std::stoi(line.substr(at + said.size()));
            }
        }
        // Without such a line the result is 0, which no test takes for a real oscillator, as the
        // one that asks expects 270 give or take 10.
        return 0;
    }
    // Added to the expectations as their message, so a failure shows the whole printout.
    [[nodiscard]] std::string All() const {
        std::string all;
        for (const std::string& line : printed) {
            all += line + "\n";
        }
        return all;
    }

    // Declared first, as the module, the link and the driver are all built on it. At 1,000,000
    // ticks a second, its start at 100,000 ticks is the 100 ms named above.
    veldrin::testing::VirtualCounter counter{1'000'000, 1, 100'000};
    module::EmulatedModule module;
    module::testing::ProgramPortLink link;
    veldrin::testing::ClockFace clock;
    DisplayDriver driver{link, counter, std::make_unique<Windows1252CharacterSet>(),
                         std::make_unique<veldrin::testing::FixedClock>(clock)};
    std::vector<std::string> printed;
};

// The wiring's usual options with only the faults replaced, so a test differs from the working
// module in nothing else.
module::ModuleOptions WithFaults(const std::string& wiring,
                                 std::vector<module::ModuleFault> faults) {
    module::ModuleOptions options = ModuleOn(wiring);
    options.faults = std::move(faults);
    return options;
}

// Wirings on which the module can answer. The third gives eight data lines, pins 2 to 9, and the
// last only four, pins 2 to 5, so both bus widths are read back.
const char* const ReadingCables[] = {"winamp", "lcdtime", "E=STROBE,RS=INIT,RW=AUTOFD,D=2-9",
                                     "E=1,RS=14,RW=16,D=2-5"};

// Besides the verdict, this holds the check to its own promises: no fault line, exactly five ok
// lines, an oscillator between 260 and 280 kHz, and the pattern left on line one.
TEST(ModuleCheck, AWorkingModuleWorksOnEveryCableWithRw) {
    for (const char* wiring : ReadingCables) {
        SCOPED_TRACE(wiring);
        CheckedModule checked(ModuleOn(wiring));
        EXPECT_EQ(checked.Check(), CheckVerdict::Works) << checked.All();
        EXPECT_TRUE(checked.LinesStarting("fault:").empty()) << checked.All();
        EXPECT_EQ(checked.LinesStarting("ok:").size(), 5U) << checked.All();
        EXPECT_NEAR(checked.OscillatorKhz(), 270, 10) << checked.All();
        EXPECT_TRUE(checked.Printed("Result: the module works on this cable")) << checked.All();
        EXPECT_EQ(checked.module.VisibleText(0), Line(PatternLineOne));
        // The check itself must keep the module's timing; each violation becomes a failure of its
        // own with its description.
        for (const module::TimingViolation& violation : checked.module.Violations()) {
            ADD_FAILURE() << violation.Describe();
        }
    }
}

// Every single fault the emulated module can have, on a cable of each bus
// width with R/W: the check says the module does not work and names it.
struct FaultCase {
    std::string wiring;
    module::ModuleFault fault;
};

// GoogleTest prints a parameter through this operator; without it a failing case would show as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.fault.Option() << " on " << c.wiring;
}

class EveryFault : public ::testing::TestWithParam<FaultCase> {};

// Two faults can give the same readings, and then the check cannot tell which one it has. The test
// therefore accepts either the exact advice line for the fault, or a single note of modules that
// read the same which includes its name.
TEST_P(EveryFault, IsNamed) {
    const FaultCase& c = GetParam();
    CheckedModule checked(WithFaults(c.wiring, {c.fault}));
    EXPECT_EQ(checked.Check(), CheckVerdict::Fault) << checked.All();
    // Named with what to do, or beside it as one that reads alike.
    const std::string advice = "fault: " + FaultAdvice(c.fault, *ParseWiring(c.wiring).wiring);
    const std::vector<std::string> faults = checked.LinesStarting("fault: ");
    const std::vector<std::string> alike = checked.LinesStarting("note: a module reads the same");
    const bool advised = std::find(faults.begin(), faults.end(), advice) != faults.end();
    EXPECT_TRUE(advised ||
                (alike.size() == 1 && alike.front().find(c.fault.Name()) != std::string::npos))
        << checked.All();
    // The fault is one of the candidates, so the check must never fall back to saying that none
    // fits.
    EXPECT_FALSE(checked.Printed("no single fault reads exactly so")) << checked.All();
}

// The faults are asked for separately for each wiring, so each bus is tested with the candidates
// that belong to it.
std::vector<FaultCase> Cases() {
    std::vector<FaultCase> cases;
    for (const char* wiring : {"winamp", "E=1,RS=14,RW=16,D=2-5"}) {
        for (const module::ModuleFault& fault : CandidateFaults(*ParseWiring(wiring).wiring)) {
            cases.push_back({wiring, fault});
        }
    }
    return cases;
}

// GoogleTest wants unique names made of letters, digits and underscores. The prefix keeps the same
// fault on the two buses apart, and every other character, such as a hyphen or an equals sign,
// becomes an underscore.
INSTANTIATE_TEST_SUITE_P(OnBothBuses, EveryFault, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name =
                                 (info.param.wiring == "winamp" ? "EightBit_" : "FourBit_") +
                                 info.param.fault.Option();
                             for (char& character : name) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // may hold, hence the cast.
                                 character = std::isalnum(static_cast<unsigned char>(character))
                                                 ? character
                                                 : '_';
                             }
                             return name;
                         });

// At 150 kHz instead of 270 an instruction takes 270/150 = 1.8 times as long. With fixed waits
// that is a fault whose one line must point to the busy flag; with the flag in use the same module
// works and gets just a note.
TEST(ModuleCheck, ASlowModuleIsToldToUseTheBusyFlag) {
    module::ModuleOptions slow = ModuleOn("winamp", 16, 2, 150);
    CheckedModule fixed(slow);
    EXPECT_EQ(fixed.Check(), CheckVerdict::Fault) << fixed.All();
    ASSERT_EQ(fixed.LinesStarting("fault:").size(), 1U) << fixed.All();
    const std::string line = fixed.LinesStarting("fault:").front();
    EXPECT_NE(line.find("about 2.7"), std::string::npos) << line;
    // The number is left unfinished on purpose: 150 to 159 all match.
    EXPECT_NE(line.find("about 15"), std::string::npos) << line; // 150 kHz, give or take
    EXPECT_NE(line.find("--busy-flag"), std::string::npos) << line;

    // A new object, so that neither the first check's lines nor its module's state carry over.
    CheckedModule waiting(slow);
    EXPECT_EQ(waiting.Check(true), CheckVerdict::Works) << waiting.All();
    EXPECT_EQ(waiting.LinesStarting("note:").size(), 1U) << waiting.All();
}

// A port set to output only: its data register reads back what was written,
// whatever the control register's bit 5 says.
class OutputOnlyPort final : public PortWriter, public PortReader {
public:
    explicit OutputOnlyPort(PortWriter& port) : port_(port) {}
    void PortOut(std::uint16_t port, std::uint8_t value) override {
        // Only a write to the data port changes what reads back; a control write keeps the earlier
        // byte.
        data_ = port == DataPort ? value : data_;
        port_.PortOut(port, static_cast<std::uint8_t>(value & ~ControlDataLinesIn));
    }
    // The address is ignored, so every register answers with the last data byte, or 0 before the
    // first one.
    std::uint8_t PortIn(std::uint16_t) override { return data_; }

private:
    PortWriter& port_;
    std::uint8_t data_ = 0;
};

TEST(ModuleCheck, APortThatCannotReadIsNamedAndTheGlassShowsThePattern) {
    CheckedModule checked(ModuleOn("lcdtime"));
    // Stands between a second driver and the fixture's link. The fixture's own driver is left
    // aside, as its reads would go past this port.
    OutputOnlyPort port(checked.link);
    DisplayDriver driver(port, checked.counter, std::make_unique<Windows1252CharacterSet>(),
                         std::make_unique<veldrin::testing::FixedClock>(checked.clock));
    // The fixture prepared only its own driver, so this one is prepared again, with the reading
    // port as its source.
    PrepareForCheck(driver, checked.counter, checked.module.Options().wiring, port);
    std::vector<std::string> printed;
    EXPECT_EQ(CheckModule(driver, {"the test port"},
                          [&printed](const std::string& line) { printed.push_back(line); }),
              CheckVerdict::Fault);
    // Stops the test here if there are too few lines, because the next one indexes the second.
    ASSERT_GE(printed.size(), 2U);
    EXPECT_EQ(printed[1].rfind("fault: the port reads back what it was given", 0), 0U)
        << printed[1];
    EXPECT_EQ(checked.module.VisibleText(0), Line(PatternLineOne));
}

// With R/W grounded nothing can be read back, so Works here means no more than that no fault was
// found. The user has to compare the glass with the printed pictures, and the test looks for
// several of them and their explanations.
TEST(ModuleCheck, WithoutRwThePatternShowsWithWhatEachFaultMakesOfIt) {
    // Sixteen full blocks, the width of one display line.
    const std::string blocks = "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"
                               "\u2588\u2588\u2588\u2588\u2588\u2588";
    for (const char* wiring : {"veldrin", "4bit"}) {
        SCOPED_TRACE(wiring);
        CheckedModule checked(ModuleOn(wiring));
        EXPECT_EQ(checked.Check(), CheckVerdict::Works) << checked.All();
        EXPECT_EQ(checked.module.VisibleText(0), Line(PatternLineOne));
        EXPECT_TRUE(checked.Printed("note: the module cannot answer the check: the cable ties "
                                    "R/W to ground"))
            << checked.All();
        EXPECT_TRUE(checked.Printed("  |@ABCDEFGHIJKLMNO|" + blocks + "|")) << checked.All();
        EXPECT_TRUE(checked.Printed("D4 stuck low")) << checked.All();
        EXPECT_TRUE(checked.Printed("D6 and D7 swapped")) << checked.All();
        EXPECT_TRUE(checked.Printed("RS not connected")) << checked.All();
        EXPECT_TRUE(checked.Printed("no power")) << checked.All();
    }
    // On the 8-bit cable a low D1 makes pairs of line one's characters alike.
    CheckedModule eightBit(ModuleOn("veldrin"));
    // D1 is the bit worth 2. With it low, B (0x42) becomes @ (0x40) and C (0x43) becomes A (0x41),
    // so @ABC shows as @A@A, and DEFG as DEDE in the same way. Only the printout matters here, so
    // the verdict is dropped.
    static_cast<void>(eightBit.Check());
    EXPECT_TRUE(eightBit.Printed("  |@A@ADEDEHIHILMLM|")) << eightBit.All();
}

} // namespace
} // namespace veldrin::check
