#pragma once

#include "module/CharacterRom.h"
#include "module/ControllerState.h"
#include "module/DdramViewport.h"
#include "module/ModuleOptions.h"
#include "module/TimedPort.h"
#include "module/TimingReports.h"
#include "module/TimingViolation.h"

#include "driver/HighResolutionCounter.h"
#include "driver/PortRegisters.h"
#include "driver/PortWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace veldrin::module {

class PinListener;
struct ModuleCore;

// A whole simulated module on the parallel port: the port side that turns
// register writes into pin levels, the cable that takes those pins to the
// module's lines, and for each controller (two on a 40x4 module) the
// bus-timing checker that watches the lines and the controller that latches
// on E's falling edge. It is powered on (created) with the datasheet's reset
// state. Everything a view shows is read here; a view learns of changes
// through the change listener.
class EmulatedModule {
public:
    // Throws std::invalid_argument for a size the module does not come in
    // (see IsModuleSize; 40x4 only on a wiring with E2), or an oscillator
    // outside IsValidOscillator.
    EmulatedModule(HighResolutionCounter& counter, ModuleOptions options = {});
    ~EmulatedModule();
    EmulatedModule(const EmulatedModule&) = delete;
    EmulatedModule& operator=(const EmulatedModule&) = delete;

    // The PortWriter that the driver is handed, timed on the counter.
    [[nodiscard]] PortWriter& Port();
    // The port as a program drives it, each write and read with its own time
    // (see ReadRegister in ModuleCore.h for what the registers read back). Use one of the two
    // ports for a module, not both.
    [[nodiscard]] TimedPort& ProgramPort();

    [[nodiscard]] const ModuleOptions& Options() const;

    // What the module shows, first the codes of a row: Options().columns of
    // them, row 0 to Options().lines - 1 (else std::invalid_argument); see
    // DdramViewport for which DDRAM addresses each row shows.
    [[nodiscard]] std::vector<std::uint8_t> VisibleCodes(int row) const;
    // The same into `codes`, which has room for them, for a reader that
    // looks at every change.
    void CopyVisibleCodes(int row, std::uint8_t* codes) const;
    // The same codes as the Unicode characters nearest to their glyphs on
    // Options().rom, in UTF-8 (see PrintedCharacter).
    [[nodiscard]] std::string VisibleText(int row) const;
    // Where the address counter points, if on screen (not while it points
    // into the CGRAM); on a 40x4 module, that of the controller last changed.
    [[nodiscard]] std::optional<CursorCell> Cursor() const;
    // The controller's registers and RAM: its modes, address counter, DDRAM
    // and CGRAM; on a 40x4 module, those of the controller last changed.
    [[nodiscard]] const ControllerState& State() const;
    // Those of the controller that drives a row of the glass.
    [[nodiscard]] const ControllerState& StateOfRow(int row) const;
    // 1, or 2 on a 40x4 module.
    [[nodiscard]] int Controllers() const;
    [[nodiscard]] Glyph GlyphAt(std::uint8_t code) const; // through Options().rom and the CGRAM
    // The glyph a row's cell shows for a code: in the 5x10 font (one-line
    // mode with F=1) from the CGRAM's 5x10 patterns, else as GlyphAt.
    [[nodiscard]] TallGlyph GlyphAt(int row, std::uint8_t code) const;
    // Whether a row shows the 5x10 font, whose cursor is its eleventh dot row.
    [[nodiscard]] bool LargeFontShown(int row) const;
    // The dot rows of the glass's cells: eleven on a one-line module, whose
    // glass has room for the 5x10 font; else eight.
    [[nodiscard]] int DotRows() const;
    // Whether a cell shows the dark block of a module not yet initialised
    // (see ControllerState::Uninitialised): the cells of its controller's
    // line one, as on real glass with the contrast set.
    [[nodiscard]] bool ShowsPowerOnBlock(int row, int column) const;
    // Whether a module with power is on the cable (see ModuleFault): else
    // the glass shows nothing at all.
    [[nodiscard]] bool Powered() const;

    // Every report of the module's bus (see TimingReports), and the ones kept
    // whole, in the order they came.
    [[nodiscard]] const TimingReports& Reports() const;
    [[nodiscard]] const std::vector<TimingViolation>& Violations() const;
    // The line that says the cable does not seem to be the program's, once
    // the program's writes have told so (see AdviceOnCable).
    [[nodiscard]] const std::optional<std::string>& CableAdvice() const;

    // Called (on the writer's thread) after every write that changed anything
    // a view shows, its reports included.
    void SetChangeListener(std::function<void()> listener);
    // Told of the connector's pins after every port write, as the module
    // takes them (the pins the trace records); none when null.
    void SetPinListener(PinListener* listener);
    // How many writes so far changed anything a view shows: a reader that
    // looks after each write of its own sees each change by this growing.
    [[nodiscard]] std::uint64_t Changes() const;
    // Its registers, cable and controllers as plain data (ModuleCore), as a
    // program's processes keep their copy of it.
    [[nodiscard]] const ModuleCore& Core() const;

    // Writes the pin trace as a VCD to the stream from now on, one change per
    // port write, and each controller's busy flag and address counter as they
    // change.
    void StartTrace(std::ostream& out);
    // Writes the busy flags' and address counters' changes still to come
    // after the last write, flushes the trace and stops writing to its stream
    // (the flush alone is also done on destruction); call it before the
    // stream goes away if the module outlives it.
    void StopTrace();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace veldrin::module
