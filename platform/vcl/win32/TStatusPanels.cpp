/*
 * Grows the status bar one panel at a time, keeping a panel's index, its keeper's window id and
 * its part number equal.
 */
#include "TStatusPanels.h"

#include <string>

#include "NativeWindow.h"

TStatusPanel& TStatusPanels::Items(int Index)
{
    if (Index < 0 || Index >= Count()) throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return *items_[size_t(Index)];
}

TStatusPanel& TStatusPanels::Add(int Width)
{
    std::vector<int> widths;
    for (const auto& item : items_) widths.push_back(item->Width());
    widths.push_back(Width);
    NativeWindow::SetStatusParts(bar_, widths);
    // The panel's keeper: a hidden child of the bar whose number is the part's.
    HWND keeper = NativeWindow::CreateChild("STATIC", 0, 0, bar_);
    // Read before the push below, so the first panel gets 0 and the third 2; TStatusPanel::SetText
    // sends this id as the part.
    SetWindowLongPtrA(keeper, GWLP_ID, LONG_PTR(items_.size()));
    labels_.push_back(keeper);
    items_.push_back(std::make_unique<TStatusPanel>(keeper, Width));
    return *items_.back();
}
