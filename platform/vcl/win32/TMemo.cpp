#include "TMemo.h"

#include <windows.h>

#include "NativeWindow.h"
#include "TCodePageCells.h"
#include "TTerminalView.h"

namespace {

// Owned by its window.
HWND NewView(TControl* Parent) { return (new TTerminalView(Parent->Handle()))->Handle(); }

TTerminalView* View(const TControl& Memo) { return TTerminalView::Of(Memo.Handle()); }

} // namespace

TMemo::TMemo(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, NewView(AParent)), store_(std::make_unique<TLineStore>(TCodePageCells::System()))
{
    lines_ = std::make_unique<TStrings>(*store_, [this] { Repaint(); });
    TTerminalView* view = View(*this);
    view->SetStore(store_.get());
    view->KeyPressed = [this](uint16_t Key, TShiftState Shift, const std::string& Text) {
        KeyPressed(Key, Shift, Text);
    };
    view->Background = [this] { return NativeWindow::ColorRef(Color()); };
    view->Ink = [this] { return NativeWindow::ColorRef(Font().Color); };
    view->AccessibleName = [this] { return NativeWindow::Wide(AccessibleName()); };
}

TMemo::~TMemo()
{
    if (TTerminalView* view = View(*this)) {
        view->KeyPressed = nullptr;
        view->Background = view->Ink = nullptr;
        view->AccessibleName = nullptr;
        view->SetStore(nullptr);
    }
}

void TMemo::Repaint()
{
    if (TTerminalView* view = View(*this)) view->StoreChanged();
}
