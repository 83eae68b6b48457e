#pragma once

#include "CharacterRom.h"
#include "TimingViolation.h"

#include <DisplayDriver.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace veldrin::sim {

struct ModuleOptions {
    int columns = 16; // 8, 16, 20, 24 or 40
    CharacterRomVariant rom = CharacterRomVariant::A00;
};

struct CursorCell {
    int row = 0;
    int column = 0;
};

class EmulatedPort;
class BusTimingChecker;
class Hd44780;
class PinTrace;

// A whole simulated module on the parallel port: the port side that turns
// register writes into pin levels, the bus-timing checker that watches those
// pins, and the controller that latches on E's falling edge. It is powered on
// (created) with the datasheet's reset state. Everything a view shows is read
// here; a view learns of changes through the change listener.
class EmulatedModule {
public:
    // Throws std::invalid_argument for a column count the module does not come in.
    EmulatedModule(HighResolutionCounter& counter, ModuleOptions options = {});
    ~EmulatedModule();
    EmulatedModule(const EmulatedModule&) = delete;
    EmulatedModule& operator=(const EmulatedModule&) = delete;

    // The PortWriter that the driver is handed.
    [[nodiscard]] PortWriter& Port();

    [[nodiscard]] const ModuleOptions& Options() const;

    // What the module shows.
    [[nodiscard]] std::vector<std::uint8_t> VisibleCodes(int row) const; // Options().columns codes; row 0 or 1
    [[nodiscard]] std::string VisibleText(int row) const; // the same codes as ASCII, '?' where not printable
    [[nodiscard]] std::optional<CursorCell> Cursor() const;   // where the address counter points, if on screen
    [[nodiscard]] bool DisplayOn() const;
    [[nodiscard]] bool CursorOn() const;
    [[nodiscard]] bool BlinkOn() const;
    [[nodiscard]] bool EightBitBus() const;
    [[nodiscard]] bool TwoLines() const;
    [[nodiscard]] bool LargeFont() const; // 5x10 requested
    [[nodiscard]] std::uint8_t AddressCounter() const;
    [[nodiscard]] bool AddressingCgram() const;
    [[nodiscard]] const std::array<std::uint8_t, 128>& Ddram() const; // 0x00-0x7F, positions 0x00-0x27 and 0x40-0x67 used in two-line mode
    [[nodiscard]] const std::array<std::uint8_t, 64>& Cgram() const;
    [[nodiscard]] Glyph GlyphAt(std::uint8_t code) const; // through Options().rom and the CGRAM
    [[nodiscard]] const std::vector<TimingViolation>& Violations() const;
    [[nodiscard]] std::vector<std::string> Unsupported() const; // requests not emulated, e.g. a 4-bit bus

    // Called (on the writer's thread) after every write that changed anything a view shows.
    void SetChangeListener(std::function<void()> listener);

    // Writes the pin trace as a VCD to the stream from now on, one change per port write.
    void StartTrace(std::ostream& out);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace veldrin::sim
