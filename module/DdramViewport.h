#pragma once

#include "module/ControllerState.h"
#include "module/DdramAddress.h"

#include <cstdint>
#include <optional>

namespace veldrin::module {

// A cell of the module's glass: its row and its column from the left.
struct CursorCell {
    int row = 0;
    int column = 0;

    friend bool operator==(const CursorCell&, const CursorCell&) = default;
};

// The part of the controller's DDRAM that a module with a given number of
// columns and lines shows: a viewport over each display line's positions,
// moved by the display shift (both lines together). A two-line module shows
// the first Columns() positions of each line. A four-line module shows twice
// as many of each: rows 2 and 3 continue rows 0 and 1, so with 20 columns row
// 2 starts at DDRAM address 0x14 and row 3 at 0x54. In one-line mode the
// single line is row 0 (and row 2) and the others stay blank, as on a
// one-line module. A one-line module shows the first Columns() positions of
// the first line; a split one (16x1 addressed as 8x2) shows the first half
// of its columns from the first line and the second half from the second.
class DdramViewport {
public:
    // Throws std::invalid_argument unless IsModuleSize(columns, lines), or
    // for a split line on anything but 16x1.
    DdramViewport(int columns, int lines, bool splitLine = false);

    [[nodiscard]] int Columns() const { return columns_; }
    [[nodiscard]] int Lines() const { return lines_; }

    // The code shown at a cell; row 0 to Lines() - 1, column 0 to Columns() - 1.
    [[nodiscard]] std::uint8_t CodeAt(const ControllerState& state, int row, int column) const;
    // The codes of a whole row, Columns() of them, into `codes`: as CodeAt
    // gives them cell by cell, for a reader that looks at every change.
    void CopyRow(const ControllerState& state, int row, std::uint8_t* codes) const;

    // Whether a cell shows the controller's line one (in one-line mode its
    // only line), which the glass of a module not yet initialised shows as
    // dark blocks.
    [[nodiscard]] bool ShowsLineOne(int row, int column) const {
        return Source(row, column).row == 0;
    }

    // The cell the address counter points at, or nullopt when it is outside
    // the viewport, on an address without a cell, or in the CGRAM.
    [[nodiscard]] std::optional<CursorCell> CursorOf(const ControllerState& state) const;

private:
    // Which of the controller's lines a cell shows, and its offset from the
    // window's left edge on that line.
    [[nodiscard]] LinePosition Source(int row, int column) const;

    int columns_;
    int lines_;
    bool splitLine_;
};

} // namespace veldrin::module
