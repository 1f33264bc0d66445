#include "TMemo.h"

#include <windows.h>

#include "TCodePageCells.h"
#include "TerminalWindow.h"

TMemo::TMemo(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, TerminalWindow::Create(AParent->Handle())),
      store_(std::make_unique<TLineStore>(TCodePageCells::System()))
{
    lines_ = std::make_unique<TStrings>(*store_, [this] { Repaint(); });
    TerminalWindow::Store& window = TerminalWindow::Of(Handle());
    window.Lines = store_.get();
    window.KeyPressed = [this](uint16_t Key, TShiftState Shift, const std::string& Text) {
        KeyPressed(Key, Shift, Text);
    };
}

TMemo::~TMemo()
{
    if (IsWindow(Handle())) {
        TerminalWindow::Store& window = TerminalWindow::Of(Handle());
        window.KeyPressed = nullptr;
        window.Lines = nullptr;
    }
}

void TMemo::Repaint()
{
    if (IsWindow(Handle())) InvalidateRect(Handle(), nullptr, FALSE);
}
