// The echo's text for scripts and the status line, toolkit-free: a flood of
// one rule's reports, the glass of a module not yet initialised, the line
// about a cable that is not the program's, and the lines after each kind of
// change as the whole glass shows them.
#include "simulator/core/EchoReport.h"
#include "simulator/core/StatusLine.h"

#include "module/DdramViewport.h"
#include "module/PrintedCharacter.h"

#include "driver/Utf8.h"

#include "tests/module/ModuleBus.h"
#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace veldrin::sim {
namespace {

using module::Register;
using module::fixture::ProgramBus;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(EchoReport, ARuleBrokenOnEveryWriteIsShownThreeTimesThenCounted) {
    // A program that writes 'x' every microsecond, with no regard for the
    // busy flag: a real module takes one in every 38 and ignores the rest.
    ProgramBus bus;
    module::fixture::InitialiseByInstruction(bus, 0x38);
    EchoReport echo;
    std::string diagnostics;
    for (int i = 0; i < 151; ++i) {
        bus.Cycle(Register::Data, 'x');
        bus.Wait(400);
        diagnostics += echo.Next(bus.Module()).diagnostics;
    }

    const std::vector<std::string> lines = LinesOf(diagnostics);
    ASSERT_EQ(lines.size(), 6U) << diagnostics;
    EXPECT_EQ(lines[0], "veldrin-sim: timing: at 25.936 ms: data write 0x78 ('x') came 700 ns "
                        "after data write 0x78 ('x'), which runs 37.0 us at 270 kHz: a real "
                        "module ignores it");
    EXPECT_EQ(lines[2].substr(0, 56), "veldrin-sim: timing: at 25.938 ms: data write 0x78 ('x')");
    EXPECT_EQ(lines[3], "veldrin-sim: timing: busy 4 times so far (cycles while the controller "
                        "was busy); the rest are counted, not shown");
    EXPECT_EQ(lines[4], "veldrin-sim: timing: busy 10 times so far");
    EXPECT_EQ(lines[5], "veldrin-sim: timing: busy 100 times so far");

    // What a real module shows: the four it took, and the count of the lost.
    EXPECT_EQ(bus.Module().VisibleText(0), module::fixture::Line("xxxx"));
    EXPECT_EQ(bus.Module().Reports().LostWrites(), 147);
    const std::string status = StatusLine(bus.Module());
    EXPECT_NE(status.find(" | 147 timing reports, 147 writes lost, last: at 26.085 ms: "),
              std::string::npos)
        << status;
}

TEST(EchoReport, AModuleNotYetInitialisedPrintsLineOneAsDarkBlocks) {
    const std::string block = "\u2588";
    const auto blocks = [&block](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += block;
        }
        return text;
    };
    struct Case {
        int columns;
        int lines;
        std::string printed;
    };
    const Case cases[] = {
        {16, 2, "|" + blocks(16) + "|\n|" + std::string(16, ' ') + "|\n"},
        // Rows 2 and 4 continue the controller's lines 1 and 2.
        {20, 4,
         "|" + blocks(20) + "|\n|" + std::string(20, ' ') + "|\n|" + blocks(20) + "|\n|" +
             std::string(20, ' ') + "|\n"},
    };
    for (const Case& c : cases) {
        ProgramBus bus(module::fixture::ModuleOn("veldrin", c.columns, c.lines));
        bus.Write(Register::Data, 'A'); // written, but the glass shows no text yet
        EchoReport echo;
        EXPECT_EQ(echo.Next(bus.Module()).lines, c.printed);
        bus.Instruction(0x38); // function set: initialised, the display still off
        const std::string blank =
            "|" + std::string(static_cast<std::size_t>(c.columns), ' ') + "|\n";
        std::string allBlank;
        for (int row = 0; row < c.lines; ++row) {
            allBlank += blank;
        }
        EXPECT_EQ(echo.Next(bus.Module()).lines, allBlank);
    }
}

TEST(EchoReport, ACableThatIsNotTheProgramsIsToldOnce) {
    // Veldrin's control values on the winamp cable: RS (pin 16) always high.
    ProgramBus bus(module::fixture::ModuleOn("winamp"));
    EchoReport echo;
    std::string diagnostics;
    std::int64_t t = ProgramBus::ReadyNs;
    for (int i = 0; i < 40; ++i) {
        bus.Port().Write(module::PortRegister::Data, static_cast<std::uint8_t>('a' + i % 26), t);
        bus.Port().Write(module::PortRegister::Control, ControlInstructionPulse, t + 1'000);
        bus.Port().Write(module::PortRegister::Control, ControlInstructionRest, t + 2'000);
        t += 100'000;
        diagnostics += echo.Next(bus.Module()).diagnostics;
    }
    const std::string line = "veldrin-sim: wiring: none of ";
    const auto at = diagnostics.find(line);
    ASSERT_NE(at, std::string::npos) << diagnostics;
    EXPECT_EQ(diagnostics.find(line, at + 1), std::string::npos) << diagnostics;
    EXPECT_NE(StatusLine(bus.Module()).find(" | none of "), std::string::npos);
}

TEST(EchoReport, TheStatusLineNamesEachFaultAndAnEmptyGlass) {
    module::ModuleOptions options;
    options.faults = {*module::ParseFault("low:D3").fault, *module::ParseFault("no-power").fault};
    ProgramBus bus(options);
    const std::string status = StatusLine(bus.Module());
    EXPECT_EQ(status.find("nothing on the glass | "), 0U) << status;
    EXPECT_NE(status.find(" | fault: D3 stuck low | fault: no power"), std::string::npos) << status;
    // Where the blocks of a module not yet initialised would stand: spaces.
    EXPECT_EQ(EchoReport().Next(bus.Module()).lines.substr(0, 18), "|                |");
}

// The echo's lines made afresh, cell by cell through the viewport and each
// code's character, as the glass of a one-controller module shows them.
std::string WholeLines(const module::EmulatedModule& module) {
    const module::ModuleOptions& options = module.Options();
    const module::DdramViewport viewport(options.columns, options.lines, options.splitLine);
    std::string lines;
    for (int row = 0; row < options.lines; ++row) {
        const module::ControllerState& state = module.StateOfRow(row);
        lines += '|';
        for (int column = 0; column < options.columns; ++column) {
            if (state.Uninitialised()) {
                lines += module.ShowsPowerOnBlock(row, column) ? "\u2588" : " ";
            } else if (!state.displayOn) {
                lines += ' ';
            } else {
                AppendUtf8(lines, module::PrintedCharacter(viewport.CodeAt(state, row, column),
                                                           options.rom));
            }
        }
        lines += "|\n";
    }
    return lines;
}

TEST(EchoReport, EachChangePrintsTheLinesTheWholeGlassShows) {
    using Step = std::function<void(ProgramBus&)>;
    const auto instruction = [](std::uint8_t byte) {
        return Step([byte](ProgramBus& bus) { bus.Instruction(byte); });
    };
    const auto text = [](std::string_view characters) {
        return Step([characters](ProgramBus& bus) { bus.Text(characters); });
    };
    const auto data = [](std::uint8_t code) {
        return Step([code](ProgramBus& bus) { bus.Write(Register::Data, code); });
    };
    const Step steps[] = {
        data('A'), // before the function set: the dark blocks stay
        [](ProgramBus& bus) { module::fixture::InitialiseByInstruction(bus, 0x38); },
        text("Hello"),
        instruction(0xC0), // DDRAM address 0x40, line two
        text("world"),
        instruction(0xA6), // 0x26: past a narrow glass's edge, shown once shifted
        text("xyz"),
        instruction(0x18), // shift the display left
        instruction(0x18),
        instruction(0x1C), // and right
        data(0x00),        // a CGRAM character on the glass
        instruction(0x40), // CGRAM address 0: its first pattern row
        data(0x1F),
        instruction(0x85),
        data(0xE4), // codes printed in more than one byte of UTF-8
        data(0xA5),
        instruction(0x08), // display off: a blank glass
        text("unseen"),
        instruction(0x0C), // on again, with what was written meanwhile
        instruction(0x02), // home, the shift undone
        instruction(0x07), // entry mode that shifts the display with each write
        text("ab"),
        instruction(0x30), // one line: line two's cells blank
        instruction(0x38),
        instruction(0x01), // clear
    };
    struct Size {
        int columns;
        int lines;
        bool splitLine;
    };
    for (const Size size : {Size{16, 2, false}, Size{20, 4, false}, Size{40, 2, false},
                            Size{16, 1, false}, Size{16, 1, true}}) {
        module::ModuleOptions options =
            module::fixture::ModuleOn("veldrin", size.columns, size.lines);
        options.splitLine = size.splitLine;
        ProgramBus bus(options);
        EchoReport echo;
        std::string last;
        for (std::size_t step = 0; step < std::size(steps); ++step) {
            steps[step](bus);
            const std::string whole = WholeLines(bus.Module());
            EXPECT_EQ(echo.Next(bus.Module()).lines, whole == last ? "" : whole)
                << size.columns << "x" << size.lines << (size.splitLine ? " split" : "")
                << ", step " << step;
            last = whole;
        }
    }
}

} // namespace
} // namespace veldrin::sim
