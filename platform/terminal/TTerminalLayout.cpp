/*
 * Fixes the whole grid in the constructor, from the area, the cell size and the store; CellRect
 * then only multiplies and adds.
 */
#include "TTerminalLayout.h"

#include <algorithm>

namespace {

TPixelRect TextAreaOf(const TPixelRect& Inside)
{
    const int left = Inside.Left + TTerminalLayout::kMargin;
    return {left, Inside.Top, std::max(left, Inside.Right - TTerminalLayout::kMargin), Inside.Bottom};
}

} // namespace

// Members initialise in the header's order, so area_ and the cell size must stay declared before
// the counts that divide by them.
TTerminalLayout::TTerminalLayout(const TPixelRect& Inside, int CellWidth, int RowHeight, const TLineStore* Store)
    : area_(TextAreaOf(Inside)), cellWidth_(std::max(1, CellWidth)), rowHeight_(std::max(1, RowHeight)),
      columns_(std::max(1, area_.Width() / cellWidth_)), visibleRows_(std::max(1, area_.Height() / rowHeight_))
{
    // One more row than fit, so a partly shown row fills the top when the rows overflow.
    if (Store != nullptr) rows_ = Store->LastRows(size_t(visibleRows_) + 1, columns_);
    const int height = int(rows_.size()) * rowHeight_;
    // Rows 16 high in an area from 0 to 100: 6 fit, 7 are taken, 112 overflows, so the first
    // begins at -12.
    firstRowTop_ = height > area_.Height() ? area_.Bottom - height : area_.Top;
}

TPixelRect TTerminalLayout::CellRect(int Column, int Row, int Width) const
{
    const int left = area_.Left + Column * cellWidth_;
    const int top = firstRowTop_ + Row * rowHeight_;
    return {left, top, left + Width * cellWidth_, top + rowHeight_};
}
