/*
 * Maps between cells of the glass and positions in the controller's DDRAM, in both directions. On
 * a four-line module each controller line continues two rows further down, so rows 0 and 2 belong
 * to the first line and rows 1 and 3 to the second. The display shift moves both lines and wraps
 * at the line's length.
 */
#include "sim/DdramViewport.h"

#include "sim/DdramAddress.h"
#include "sim/ModuleOptions.h"

#include <stdexcept>
#include <string>

namespace veldrin::sim {

namespace {

constexpr int DisplayLines = 2; // the controller's, whatever the glass has

} // namespace

DdramViewport::DdramViewport(int columns, int lines) : columns_(columns), lines_(lines) {
    // The width is tested first so that a wrong one gets its own message, since IsModuleSize would
    // reject it too.
    if (!IsModuleWidth(columns)) {
        throw std::invalid_argument("A module of " + std::to_string(columns) +
                                    " columns does not exist; choose " +
                                    ModuleWidthList(", ", " or ") + ".");
    }
    if (!IsModuleSize(columns, lines)) {
        throw std::invalid_argument(
            "A module of " + std::to_string(columns) + "x" + std::to_string(lines) +
            " characters does not exist; choose " + ListOf(ModuleLineCounts, ", ", " or ") +
            " lines, 4 only with " + ListOf(FourLineWidths, ", ", " or ") + " columns.");
    }
}

std::uint8_t DdramViewport::CodeAt(const ControllerState& state, int row, int column) const {
    const int line = row % DisplayLines;
    if (line == 1 && !state.twoLines) {
        return Blank;
    }
    const int positions = PositionsPerLine(state.twoLines);
    // On a 20x4 module in two-line mode, row 2, column 5 with a shift of 3 shows position 28 of
    // the first line.
    const int position =
        ((row / DisplayLines) * columns_ + column + state.displayShift) % positions;
    const int base = line == 0 ? LineOneBase : LineTwoBase;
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
    // Adding the line's length keeps the result from going negative: position 1 with shift 3 on a
    // 40-position line gives 38, which 20x4 glass shows at fold 1, column 18.
    const int offset = (at->position - state.displayShift % positions + positions) % positions;
    const int fold = offset / columns_; // which of the line's rows on the glass
    if (fold >= lines_ / DisplayLines) {
        return std::nullopt;
    }
    return CursorCell{at->row + fold * DisplayLines, offset % columns_};
}

} // namespace veldrin::sim
