/*
 * Maps a two-row window onto the controller's DDRAM and finds the cursor within it. Both
 * directions use the same display shift: reading a cell adds it to the column, and locating the
 * cursor subtracts it from the position. Either way the result wraps at the line length of the
 * current mode.
 */
#include "sim/DisplayWindow.h"

#include "sim/DdramAddress.h"

#include <stdexcept>
#include <string>

namespace veldrin::sim {

namespace {

bool IsModuleWidth(int columns) {
    return columns == 8 || columns == 16 || columns == 20 || columns == 24 || columns == 40;
}

} // namespace

DisplayWindow::DisplayWindow(int columns) : columns_(columns) {
    if (!IsModuleWidth(columns)) {
        throw std::invalid_argument("A module of " + std::to_string(columns) +
                                    " columns does not exist; choose 8, 16, 20, 24 or 40.");
    }
}

std::uint8_t DisplayWindow::CodeAt(const ControllerState& state, int row, int column) const {
    if (row == 1 && !state.twoLines) {
        return Blank;
    }
    const int positions = PositionsPerLine(state.twoLines);
    // In two-line mode, column 15 with a shift of 30 wraps from 45 to position 5.
    const int position = (column + state.displayShift) % positions;
    const int base = row == 0 ? LineOneBase : LineTwoBase;
    return state.ddram[static_cast<std::size_t>(base + position)];
}

std::optional<CursorCell> DisplayWindow::CursorOf(const ControllerState& state) const {
    if (state.addressingCgram) {
        return std::nullopt;
    }
    const auto at = PositionOf(state.addressCounter, state.twoLines);
    if (!at) {
        return std::nullopt;
    }
    const int positions = PositionsPerLine(state.twoLines);
    // The added line length keeps the difference from going negative: position 2 with shift 5
    // gives 37 of 40, which is outside a 16-column window.
    const int column = (at->position - state.displayShift % positions + positions) % positions;
    if (column >= columns_) {
        return std::nullopt;
    }
    return CursorCell{at->row, column};
}

} // namespace veldrin::sim
