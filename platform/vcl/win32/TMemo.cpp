#include "TMemo.h"

#include "TerminalWindow.h"

// For now the terminal area keeps its lines in a simple store of its own (TerminalWindow).
TMemo::TMemo(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, TerminalWindow::Create(AParent->Handle())), Lines_(std::make_unique<TStrings>(Handle()))
{
    TerminalWindow::Of(Handle()).KeyDown = [this](uint16_t Key, TShiftState Shift) {
        RunHandler([&] {
            if (OnKeyDown) OnKeyDown(this, Key, Shift);
        });
        return Key;
    };
}

TMemo::~TMemo()
{
    if (IsWindow(Handle())) TerminalWindow::Of(Handle()).KeyDown = nullptr;
}
