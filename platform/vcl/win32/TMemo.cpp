/*
 * Links a memo to its terminal view, which gets its colours and accessible name through callbacks
 * that read the memo whenever they run.
 */
#include "TMemo.h"

#include <windows.h>

#include "NativeWindow.h"
#include "TCodePageCells.h"
#include "TTerminalView.h"

// Owned by its window.
TNativeControl* TMemo::NewView(TControl* Parent) { return (new TTerminalView(Parent->Handle()))->Handle(); }

TTerminalView* TMemo::View() const { return TTerminalView::Of(Handle()); }

// The program's text is in the system's code page.
const TCellDecoder& TMemo::Cells() { return TCodePageCells::System(); }

void TMemo::BindView(TTerminalView& View, bool Bound)
{
    if (!Bound) {
        // The callbacks below capture this memo's address, so they must be emptied before the memo
        // goes if the view outlives it.
        View.Background = View.Ink = nullptr;
        View.AccessibleName = nullptr;
        return;
    }
    View.Background = [this] { return NativeWindow::ColorRef(Color()); };
    View.Ink = [this] { return NativeWindow::ColorRef(Font().Color); };
    View.AccessibleName = [this] { return NativeWindow::Wide(AccessibleName()); };
}
