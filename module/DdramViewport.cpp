/*
 * Maps the cells of a module's glass to DDRAM positions and back. Source turns a cell into a
 * controller line and an offset within the window; CodeAt and CopyRow add the display shift to
 * that offset to find the code, and CursorOf takes the shift away from the address counter's
 * position and looks for the cell with that offset. The object holds only its geometry, so the
 * controller's state is passed in at each call.
 */
#include "module/DdramViewport.h"

#include "module/ModuleOptions.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace veldrin::module {

namespace {

constexpr int DisplayLines = 2; // the controller's, whatever the glass has

} // namespace

DdramViewport::DdramViewport(int columns, int lines, bool splitLine)
    : columns_(columns), lines_(lines), splitLine_(splitLine) {
    // The width is tested by itself first, so that a wrong width gets the message listing the
    // widths and not the one about sizes.
    if (!IsModuleWidth(columns)) {
        throw std::invalid_argument("A module of " + std::to_string(columns) +
                                    " columns does not exist; choose " +
                                    ModuleWidthList(", ", " or ") + ".");
    }
    if (!IsModuleSize(columns, lines)) {
        throw std::invalid_argument(
            "A module of " + std::to_string(columns) + "x" + std::to_string(lines) +
            " characters does not exist; choose 1 line with " +
            ListOf(OneLineWidths, ", ", " or ") + " columns, 2 lines, or 4 lines, 4 only with " +
            ListOf(FourLineWidths, ", ", " or ") + " columns (or " +
            ListOf(WidthsOf(4, true), ", ", " or ") +
            " with two controllers, on a wiring with E2).");
    }
    if (splitLine && !IsSplitLineSize(columns, lines)) {
        throw std::invalid_argument("Only a 16x1 module is addressed as 8x2; a " +
                                    std::to_string(columns) + "x" + std::to_string(lines) +
                                    " module shows its lines whole.");
    }
}

LinePosition DdramViewport::Source(int row, int column) const {
    if (splitLine_) {
        const int half = columns_ / DisplayLines;
        return {column / half, column % half};
    }
    return {row % DisplayLines, (row / DisplayLines) * columns_ + column};
}

std::uint8_t DdramViewport::CodeAt(const ControllerState& state, int row, int column) const {
    const LinePosition source = Source(row, column);
    if (source.row == 1 && !state.twoLines) {
        return Blank;
    }
    const int positions = PositionsPerLine(state.twoLines);
    // The shift is kept modulo 80, so it can exceed a 40-position line: offset 10 with shift 75
    // gives 85 % 40 = 5.
    const int position = (source.position + state.displayShift) % positions;
    const int base = source.row == 0 ? LineOneBase : LineTwoBase;
    return state.ddram[static_cast<std::size_t>(base + position)];
}

void DdramViewport::CopyRow(const ControllerState& state, int row, std::uint8_t* codes) const {
    // A row shows consecutive positions of one line, wrapping at the line's
    // end; a split line shows two such runs, one from each line.
    const int runs = splitLine_ ? DisplayLines : 1;
    // 8 columns for each of the two runs of a split 16x1, otherwise the whole row.
    const int width = columns_ / runs;
    const int positions = PositionsPerLine(state.twoLines);
    for (int run = 0; run < runs; ++run, codes += width) {
        const LinePosition source = Source(row, run * width);
        if (source.row == 1 && !state.twoLines) {
            std::fill(codes, codes + width, Blank);
            continue;
        }
        const std::uint8_t* line =
            state.ddram.data() + (source.row == 0 ? LineOneBase : LineTwoBase);
        int position = (source.position + state.displayShift) % positions;
        for (int column = 0; column < width; ++column) {
            codes[column] = line[position];
            // The position starts below the line's length and moves by one, so a comparison is
            // enough to wrap it.
            position = position + 1 == positions ? 0 : position + 1;
        }
    }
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
    // The inverse of CodeAt's shift. Adding the line length keeps the value from going negative:
    // position 2 with shift 5 on 40 positions gives 37, which a 16x2 glass does not show.
    const int offset = (at->position - state.displayShift % positions + positions) % positions;
    // The glass is at most 160 cells: the cell showing that offset is found by looking.
    for (int row = 0; row < lines_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const LinePosition source = Source(row, column);
            if (source.row == at->row && source.position == offset) {
                return CursorCell{row, column};
            }
        }
    }
    return std::nullopt;
}

} // namespace veldrin::module
