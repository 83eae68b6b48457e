// The faults a module can have on its cable: what the controller takes of
// the port's lines, and what the port reads of the controller's.
#include "tests/module/ProgramBus.h"

#include "module/ModuleFault.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrin::module {
namespace {

using fixture::ModuleOn;
using fixture::ProgramBus;

TEST(ModuleFault, EachFormReadsAsItsKindAndBack) {
    struct Case {
        std::string option;
        std::string name;
    };
    const Case cases[] = {
        {"low:D3", "D3 stuck low"},
        {"high:D7", "D7 stuck high"},
        {"swap:D0,D1", "D0 and D1 swapped"},
        {"short:D4,D5", "D4 and D5 shorted"},
        {"open:RS", "RS not connected"},
        {"open:E", "E not connected"},
        {"open:RW", "R/W not connected"},
        {"no-module", "no module"},
        {"no-power", "no power"},
    };
    for (const Case& c : cases) {
        const FaultChoice choice = ParseFault(c.option);
        ASSERT_TRUE(choice.fault) << c.option << ": " << choice.error;
        EXPECT_EQ(choice.fault->Name(), c.name);
        EXPECT_EQ(choice.fault->Option(), c.option);
    }
    // A pair in either order is the same fault.
    EXPECT_EQ(ParseFault("swap:D6,D2").fault, ParseFault("swap:D2,D6").fault);
}

TEST(ModuleFault, AWrongFormGivesOneLineThatNamesIt) {
    struct Case {
        std::string option;
        std::string names;
    };
    const Case cases[] = {
        {"loose", "'loose' is no fault; give low:D3, high:D3"},
        {"low:D8", "'D8' in low:D8 is no data line"},
        {"swap:D1", "'D1' in swap:D1 is no pair of data lines"},
        {"short:D2,D2", "is no pair of data lines"},
        {"open:D0", "'D0' in open:D0 is no line that can be left open; name RS, E or RW"},
        {"tilt:D0", "'tilt:D0' is no fault"},
    };
    for (const Case& c : cases) {
        const FaultChoice choice = ParseFault(c.option);
        EXPECT_FALSE(choice.fault) << c.option;
        EXPECT_NE(choice.error.find(c.names), std::string::npos)
            << c.option << ": " << choice.error;
    }
}

ModuleOptions WithFault(const std::string& option, const std::string& wiring = "winamp") {
    ModuleOptions options = ModuleOn(wiring);
    options.faults.push_back(*ParseFault(option).fault);
    return options;
}

struct DataCase {
    std::string fault;
    std::uint8_t written, stored, read;
};

TEST(ModuleFault, ADataLineFaultChangesWhatIsTakenAndWhatIsRead) {
    const DataCase cases[] = {
        {"low:D0", 0x41, 0x40, 0x40},
        {"high:D7", 0x41, 0xC1, 0xC1},
        // Swapped both ways: the controller holds the swap, the port reads it back.
        {"swap:D0,D1", 0x42, 0x41, 0x42},
        // D1 high and D2 low: both low.
        {"short:D1,D2", 0x42, 0x40, 0x40},
        {"short:D1,D2", 0x46, 0x46, 0x46},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.fault);
        ProgramBus bus(WithFault(c.fault));
        bus.Instruction(0x38);
        bus.Instruction(0x80);
        bus.Write(Register::Data, c.written);
        EXPECT_EQ(bus.Module().State().ddram[0], c.stored);
        bus.Instruction(0x80);
        EXPECT_EQ(bus.Read(Register::Data), c.read);
    }
}

TEST(ModuleFault, AStrobeNotConnectedFloatsAsThePullUpsHoldIt) {
    // RS high: the instruction is taken as a character.
    ProgramBus rs(WithFault("open:RS"));
    rs.Instruction(0x38);
    EXPECT_EQ(rs.Module().State().ddram[0], 0x38);
    EXPECT_EQ(rs.Module().State().addressCounter, 1);

    // E low: nothing is ever latched; the glass stays as at power-on.
    ProgramBus e(WithFault("open:E"));
    e.Instruction(0x38);
    e.Instruction(0x0F);
    EXPECT_TRUE(e.Module().State().Uninitialised());
    EXPECT_EQ(e.Read(Register::Instruction), 0xFF); // nothing drives the lines

    // R/W high: every cycle reads, nothing is written.
    ProgramBus rw(WithFault("open:RW"));
    rw.Instruction(0x38);
    rw.Instruction(0x0F);
    EXPECT_TRUE(rw.Module().State().Uninitialised());
    EXPECT_EQ(rw.Read(Register::Instruction), 0x00);
}

TEST(ModuleFault, WithoutAModuleOrItsPowerNothingAnswersAndTheGlassIsEmpty) {
    struct Case {
        std::string fault;
        std::uint8_t read; // floating lines read high, an unpowered module holds them low
    };
    for (const Case& c : {Case{"no-module", 0xFF}, Case{"no-power", 0x00}}) {
        SCOPED_TRACE(c.fault);
        ProgramBus bus(WithFault(c.fault));
        fixture::InitialiseByInstruction(bus, 0x38);
        bus.Text("A");
        EXPECT_TRUE(bus.Module().State().Uninitialised());
        EXPECT_EQ(bus.Read(Register::Instruction), c.read);
        EXPECT_FALSE(bus.Module().ShowsPowerOnBlock(0, 0));
    }
    // A working module not yet initialised shows its blocks.
    EXPECT_TRUE(ProgramBus(ModuleOn("winamp")).Module().ShowsPowerOnBlock(0, 0));
}

} // namespace
} // namespace veldrin::module
