#pragma once
// The grid a terminal area paints its line store in, the same for every toolkit: how many cells a
// row holds and how many rows fit, which rows show (following the last line, and one more partly
// shown at the top once they overflow), and where each cell lies, in whole pixels of the painter's
// device. Made for one paint or one question from the area, the cell size and the store, and not
// changed after; a painter draws every row and caret from it, so wrapping and placing are decided
// here alone. Reads the store only while it is made: the thread that owns the store.

#include <vector>

#include "TLineStore.h"

// A rectangle of pixels: Left and Top inside it, Right and Bottom just outside.
struct TPixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TPixelRect&) const = default;
};

class TTerminalLayout {
public:
    // Room between the frame and the first cell, left and right, as an edit control leaves it.
    static constexpr int kMargin = 2;

    // Inside is the area within the frame; every cell is CellWidth x RowHeight pixels (at least 1
    // each, as the font gives them); Store may be nullptr, which shows no rows.
    TTerminalLayout(const TPixelRect& Inside, int CellWidth, int RowHeight, const TLineStore* Store);

    // Where cells may be painted: Inside less the margins, never narrower than nothing.
    const TPixelRect& TextArea() const { return area_; }
    int CellWidth() const { return cellWidth_; }
    int RowHeight() const { return rowHeight_; }
    // Whole cells in a row and whole rows in the text area, at least 1 each.
    int Columns() const { return columns_; }
    int VisibleRows() const { return visibleRows_; }
    // The rows shown, top to bottom: the last VisibleRows() + 1 of the store at Columns(), or all
    // of them when it has fewer.
    const std::vector<TTerminalRow>& ShownRows() const { return rows_; }
    // Where the first of ShownRows begins: the text area's top while the rows fit; once they
    // overflow, above it, so that the last row ends on the text area's bottom.
    int FirstRowTop() const { return firstRowTop_; }
    // The Width cells from cell Column on of shown row Row (an index into ShownRows).
    TPixelRect CellRect(int Column, int Row, int Width = 1) const;

private:
    TPixelRect area_;
    int cellWidth_;
    int rowHeight_;
    int columns_;
    int visibleRows_;
    std::vector<TTerminalRow> rows_;
    int firstRowTop_;
};
