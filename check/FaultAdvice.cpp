/*
 * Turns a fault into text for the person holding the cable: the lines concerned with their pins at
 * both ends, the effect on the module, and where to look. The advice is chosen by the fault's kind
 * and, for an unconnected line, also by which line it is, since RS, R/W and E each fail in their
 * own way.
 */
#include "check/FaultAdvice.h"

namespace veldrin::check {

namespace {

// The usual 16-pin header: 4 RS, 5 R/W, 6 E, 7-14 D0-D7.
int ModulePin(ModuleLine line) {
    // Data lines are counted from D0, which needs D0 to D7 to be consecutive enumerators: D3 gives
    // 7 + 3 = 10. E2 shares pin 6 with E.
    switch (line) {
    case ModuleLine::RS:
        return 4;
    case ModuleLine::RW:
        return 5;
    case ModuleLine::E:
    case ModuleLine::E2:
        return 6;
    default:
        return 7 + static_cast<int>(line) - static_cast<int>(ModuleLine::D0);
    }
}

std::string NameOf(ModuleLine line) {
    return line == ModuleLine::RW ? "R/W" : LineName(line);
}

} // namespace

std::string LineAndPins(ModuleLine line, const Wiring& wiring) {
    // A line without a connector pin is described as tied to ground, which fits R/W on a cable
    // that grounds it. CandidateFaults names data lines only where they are wired.
    const auto pin = wiring.PinOf(line);
    return NameOf(line) + " (module pin " + std::to_string(ModulePin(line)) +
           (pin ? ", connector pin " + std::to_string(*pin) : std::string(", tied to ground")) +
           ")";
}

std::string FaultAdvice(const module::ModuleFault& fault, const Wiring& wiring) {
    using module::FaultKind;
    const std::string line = LineAndPins(fault.line, wiring);
    // Built for every kind, though only the swapped and shorted cases use it.
    const std::string pair = line + " and " + LineAndPins(fault.other, wiring);
    switch (fault.kind) {
    case FaultKind::StuckLow:
        return line + " is stuck low: the module takes it low in every byte and the port reads "
                      "it low. Look for a short to ground on that wire or at its solder joints.";
    case FaultKind::StuckHigh:
        return line + " is stuck high: the module takes it high in every byte and the port "
                      "reads it high. Look for a broken wire or solder joint (the module's "
                      "pull-up then holds the line high), or a short to 5 V.";
    case FaultKind::Swapped:
        return pair + " are swapped: every byte reaches the module with those two bits "
                      "exchanged. Swap the two wires at one end.";
    case FaultKind::Shorted:
        return pair + " are shorted together: where one is low both are. Look for a solder "
                      "bridge or touching wires between them.";
    case FaultKind::NotConnected:
        if (fault.line == ModuleLine::RS) {
            return line + " is not connected: the module floats it high and takes every "
                          "instruction as a character. Check that wire.";
        }
        if (fault.line == ModuleLine::RW) {
            return line + " is not connected: the module floats it high, reads out at every "
                          "strobe and takes nothing. Check that wire (on a cable without R/W, "
                          "module pin 5 goes to ground).";
        }
        // CandidateFaults makes this kind for RS, E and R/W, so the line left here is E.
        return line + " is not connected: no strobe reaches the module, which never answers. "
                      "Check that wire.";
    case FaultKind::NoModule:
        return "no module answers on the cable: nothing drives the data lines. Check that the "
               "module is on this port and on the cable the wiring names, that its ground "
               "(module pin 1) reaches connector pins 18-25, and that the cable is plugged in.";
    case FaultKind::NoPower:
        return "the module has no power: it holds the data lines low and takes nothing. Check "
               "5 V between module pins 2 (VDD) and 1 (VSS); a backlight that lights says "
               "nothing about the logic supply.";
    }
    // Each kind that CandidateFaults makes has returned by now; another value gives an empty
    // string.
    return {};
}

} // namespace veldrin::check
