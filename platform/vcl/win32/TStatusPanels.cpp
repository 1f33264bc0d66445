#include "TStatusPanels.h"

#include <string>

#include "NativeWindow.h"

#include <commctrl.h>

TStatusPanel& TStatusPanels::Items(int Index)
{
    if (Index < 0 || Index >= Count()) throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return *Items_[size_t(Index)];
}

TStatusPanel& TStatusPanels::Add(int Width)
{
    // Parts end at right edges; the newest one reaches to the bar's end (-1).
    std::vector<int> edges;
    int right = 0;
    for (const auto& item : Items_) edges.push_back(right += item->Width());
    edges.push_back(-1);
    SendMessageA(Bar_, SB_SETPARTS, WPARAM(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
    // The panel's keeper: a hidden child of the bar whose number is the part's.
    HWND keeper = NativeWindow::CreateChild("STATIC", 0, 0, Bar_);
    SetWindowLongPtrA(keeper, GWLP_ID, LONG_PTR(Items_.size()));
    Labels_.push_back(keeper);
    Items_.push_back(std::make_unique<TStatusPanel>(keeper, Width));
    return *Items_.back();
}
