#include "sim/DdramViewport.h"

#include "sim/DdramAddress.h"
#include "sim/ModuleOptions.h"

#include <stdexcept>
#include <string>

namespace veldrin::sim {

DdramViewport::DdramViewport(int columns) : columns_(columns) {
    if (!IsModuleWidth(columns)) {
        throw std::invalid_argument("A module of " + std::to_string(columns) +
                                    " columns does not exist; choose " +
                                    ModuleWidthList(", ", " or ") + ".");
    }
}

std::uint8_t DdramViewport::CodeAt(const ControllerState& state, int row, int column) const {
    if (row == 1 && !state.twoLines) {
        return Blank;
    }
    const int positions = PositionsPerLine(state.twoLines);
    const int position = (column + state.displayShift) % positions;
    const int base = row == 0 ? LineOneBase : LineTwoBase;
    return state.ddram[static_cast<std::size_t>(base + position)];
}

std::optional<CursorCell> DdramViewport::CursorOf(const ControllerState& state) const {
    if (state.addressingCgram) {
        return std::nullopt;
    }
    const auto at = PositionOf(state.addressCounter, state.twoLines);
    if (!at) {
        return std::nullopt;
    }
    const int positions = PositionsPerLine(state.twoLines);
    const int column = (at->position - state.displayShift % positions + positions) % positions;
    if (column >= columns_) {
        return std::nullopt;
    }
    return CursorCell{at->row, column};
}

} // namespace veldrin::sim
