// The module's core as a program's processes keep a copy of it: fed the
// same accesses, the copy answers every read as the module does and ends in
// the same state, byte for byte, on every kind of cable, on both
// controllers of a 40x4 and with the module's faults, the port's claim
// included.
#include "tests/module/ProgramBus.h"

#include "module/ModuleCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace veldrin::module {
namespace {

using fixture::ProgramBus;

// Each access on the module and on a copy of its core made at power-on.
class CoreMirror final : public TimedPort {
public:
    explicit CoreMirror(EmulatedModule& module) : module_(module), core_(module.Core()) {}

    void Write(PortRegister reg, std::uint8_t value, std::int64_t timeNs) override {
        module_.ProgramPort().Write(reg, value, timeNs);
        WriteRegister(core_, reg, value, timeNs, nullptr);
    }
    void WriteAtClaim(std::uint8_t control, std::int64_t timeNs) override {
        module_.ProgramPort().WriteAtClaim(control, timeNs);
        module::WriteAtClaim(core_, control, timeNs, nullptr);
    }
    std::uint8_t Read(PortRegister reg, std::int64_t timeNs) override {
        const std::uint8_t answer = module_.ProgramPort().Read(reg, timeNs);
        const std::uint8_t copy = ReadRegister(core_, reg, timeNs, nullptr);
        ++reads;
        if (copy != answer) {
            mismatches += "register " + std::to_string(static_cast<int>(reg)) + " at " +
                          std::to_string(timeNs) + " ns: " + std::to_string(copy) +
                          " for the module's " + std::to_string(answer) + "\n";
        }
        return answer;
    }
    [[nodiscard]] const ModuleCore& Core() const { return core_; }

    int reads = 0;
    std::string mismatches;

private:
    EmulatedModule& module_;
    ModuleCore core_;
};

struct CoreCase {
    const char* name;
    const char* wiring;
    int columns;
    int lines;
    std::uint8_t functionSet;
    const char* fault = nullptr; // as --fault takes it
};

class CoreCopies : public ::testing::TestWithParam<CoreCase> {};

TEST_P(CoreCopies, AnswerEveryReadAsTheModuleAndEndInItsState) {
    const CoreCase& c = GetParam();
    ModuleOptions options = fixture::ModuleOn(c.wiring, c.columns, c.lines);
    if (c.fault != nullptr) {
        const FaultChoice choice = ParseFault(c.fault);
        ASSERT_TRUE(choice.fault) << choice.error;
        options.faults.push_back(*choice.fault);
    }
    ProgramBus bus(options);
    CoreMirror mirror(bus.Module());
    bus.Through(mirror);
    for (int controller = 0; controller < bus.Module().Controllers(); ++controller) {
        const bool second = controller == 1;
        fixture::InitialiseByInstruction(bus, c.functionSet, second);
        bus.Text("Hi!", second);
        // Busy while the last character runs, the counter, the RAM read back.
        bus.Cycle(Register::Data, 'x', second);
        static_cast<void>(bus.Read(Register::Instruction));
        bus.Wait(50'000);
        bus.Instruction(0x80, second);
        static_cast<void>(bus.Read(Register::Data));
        static_cast<void>(bus.Read(Register::Instruction));
        // A look before tDDR, and a write while the controller is busy.
        static_cast<void>(bus.ReadCycle(Register::Instruction, 50));
        bus.Instruction(0x01, second);
        bus.Cycle(Register::Data, 'y', second);
        bus.Wait(2'000'000);
        // The port's claim putting a control value back, E high with it.
        mirror.WriteAtClaim(0x0C, bus.NextNs());
        bus.Wait(1'000'000);
        mirror.WriteAtClaim(0x0B, bus.NextNs());
        bus.Wait(1'000'000);
    }
    EXPECT_GT(mirror.reads, 0);
    EXPECT_EQ(mirror.mismatches, "");
    EXPECT_EQ(std::memcmp(&mirror.Core(), &bus.Module().Core(), sizeof(ModuleCore)), 0)
        << "the copy's state drifted from the module's";
}

INSTANTIATE_TEST_SUITE_P(
    EachKindOfCable, CoreCopies,
    ::testing::Values(CoreCase{"veldrin", "veldrin", 16, 2, 0x38},
                      CoreCase{"winamp", "winamp", 16, 2, 0x38},
                      CoreCase{"winampOnFourBits", "winamp", 20, 4, 0x28},
                      CoreCase{"fourBitWithReads", "E=1,RS=14,RW=16,D=2-5", 16, 2, 0x28},
                      CoreCase{"dataOnStatusPins", "E=1,RS=14,RW=16,D4=15,D5=13,D6=12,D7=11", 16, 2,
                               0x28},
                      CoreCase{"twoControllers", "winamp", 40, 4, 0x38},
                      CoreCase{"dataLineStuckLow", "winamp", 16, 2, 0x38, "low:D3"},
                      CoreCase{"dataLinesSwapped", "winamp", 16, 2, 0x38, "swap:D0,D7"},
                      CoreCase{"dataLinesShorted", "winamp", 16, 2, 0x38, "short:D6,D7"},
                      CoreCase{"readWriteOpen", "winamp", 16, 2, 0x38, "open:RW"},
                      CoreCase{"noPower", "winamp", 16, 2, 0x38, "no-power"}),
    [](const ::testing::TestParamInfo<CoreCase>& info) { return info.param.name; });

} // namespace
} // namespace veldrin::module
