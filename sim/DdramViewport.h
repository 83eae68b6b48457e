#pragma once

#include "sim/ControllerState.h"

#include <cstdint>
#include <optional>

namespace veldrin::sim {

// A cell of the module's glass: its row and its column from the left.
struct CursorCell {
    int row = 0;
    int column = 0;

    friend bool operator==(const CursorCell&, const CursorCell&) = default;
};

// The part of the controller's DDRAM that a module with a given number of
// columns shows: a viewport of that width over each line's positions, moved by
// the display shift (both lines together). In one-line mode the single line is
// row 0 and row 1 stays blank, as on a one-line module.
class DdramViewport {
public:
    // Throws std::invalid_argument unless columns is one of ModuleWidths.
    explicit DdramViewport(int columns);

    [[nodiscard]] int Columns() const { return columns_; }

    // The code shown at a cell; row 0 or 1, column 0 to Columns() - 1.
    [[nodiscard]] std::uint8_t CodeAt(const ControllerState& state, int row, int column) const;

    // The cell the address counter points at, or nullopt when it is outside
    // the viewport, on an address without a cell, or in the CGRAM.
    [[nodiscard]] std::optional<CursorCell> CursorOf(const ControllerState& state) const;

private:
    int columns_;
};

} // namespace veldrin::sim
