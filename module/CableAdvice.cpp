#include "module/CableAdvice.h"

#include "driver/WiringPresets.h"

#include <vector>

namespace veldrin::module {

namespace {

// Enough to tell: a program that initialises the module has written more
// than this before its text, on its own cable, with instructions among it.
constexpr std::int64_t PinWritesToTell = 32;
constexpr std::int64_t CyclesToTell = 16;
// "Nearly every" cycle: nine in ten.
constexpr std::int64_t FaultyTenths = 9;

// "winamp, lcdtime or 4bit": the presets other than the cable in use.
std::string OtherPresets(const Wiring& wiring) {
    std::vector<std::string> names;
    for (const WiringPreset& preset : WiringPresets()) {
        if (preset.name != wiring.name) {
            names.emplace_back(preset.name);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return list;
}

std::string Cable(const Wiring& wiring) {
    return "this cable (" + wiring.name + ": " + wiring.Map() + ")";
}

std::string Suggestion(const Wiring& wiring) {
    return ": the program may be made for another; try --wiring " + OtherPresets(wiring) +
           ", or a map of its pins";
}

} // namespace

std::optional<std::string> AdviceOnCable(const CycleCounts& counts, std::int64_t pinWrites,
                                         const Wiring& wiring) {
    if (pinWrites >= PinWritesToTell && counts.writeCycles == 0) {
        return "the port's pins changed " + std::to_string(pinWrites) +
               " times but E never rose on " + Cable(wiring) + Suggestion(wiring);
    }
    if (pinWrites >= PinWritesToTell && counts.instructionWrites == 0) {
        return "none of " + std::to_string(counts.writeCycles) + " write cycles on " +
               Cable(wiring) + " had RS low, so the controller took no instruction" +
               Suggestion(wiring);
    }
    if (counts.writeCycles >= CyclesToTell &&
        counts.faultyCycles * 10 >= counts.writeCycles * FaultyTenths) {
        return std::to_string(counts.faultyCycles) + " of " + std::to_string(counts.writeCycles) +
               " write cycles on " + Cable(wiring) +
               " moved a line against E's edges, as when E shares a register with the lines it "
               "strobes" +
               Suggestion(wiring);
    }
    return std::nullopt;
}

} // namespace veldrin::module
