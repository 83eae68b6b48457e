#pragma once

#include "sim/ControllerState.h"
#include "sim/EmulatedModule.h"

#include <cstdint>
#include <optional>

namespace veldrin::sim {

// What a module with a given number of columns shows of the controller's
// DDRAM: a window of that width over each line's positions, moved by the
// display shift (both lines together). In one-line mode the single line is
// row 0 and row 1 stays blank, as on a one-line module.
class DisplayWindow {
public:
    // Throws std::invalid_argument unless columns is 8, 16, 20, 24 or 40.
    explicit DisplayWindow(int columns);

    [[nodiscard]] int Columns() const { return columns_; }

    // The code shown at a cell; row 0 or 1, column 0 to Columns() - 1.
    [[nodiscard]] std::uint8_t CodeAt(const ControllerState& state, int row, int column) const;

    // The cell the address counter points at, or nullopt when it is outside
    // the window, on an address without a cell, or in the CGRAM.
    [[nodiscard]] std::optional<CursorCell> CursorOf(const ControllerState& state) const;

private:
    int columns_;
};

} // namespace veldrin::sim
