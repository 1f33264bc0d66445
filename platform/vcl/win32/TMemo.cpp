#include "TMemo.h"

#include <windows.h>

#include "TerminalWindow.h"

namespace {

bool Printable(const AnsiString& Text)
{
    return !Text.empty() && static_cast<unsigned char>(Text[0]) >= 0x20 && Text[0] != 0x7F;
}

void Repaint(const TControl& Memo)
{
    if (IsWindow(Memo.Handle())) InvalidateRect(Memo.Handle(), nullptr, FALSE);
}

} // namespace

TMemo::TMemo(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, TerminalWindow::Create(AParent->Handle())), Store_(std::make_unique<TLineStore>())
{
    Lines_ = std::make_unique<TStrings>(*Store_, [this] { Repaint(*this); });
    TerminalWindow::Store& window = TerminalWindow::Of(Handle());
    window.Lines = Store_.get();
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

void TMemo::KeyPressed(uint16_t Key, TShiftState Shift, const AnsiString& Text)
{
    const uint16_t pressed = Key;
    RunHandler([&] {
        if (OnKeyDown) OnKeyDown(this, Key, Shift);
    });
    // A key without a code of its own (a letter of another layout) still types.
    if (Key == 0 && pressed != 0) return;
    if (Key == VK_RETURN)
        Store_->Add({});
    else if (Key == VK_BACK)
        Store_->EraseLastCharacter();
    else if (Printable(Text))
        Store_->AppendToLast(Text);
    else
        return;
    Repaint(*this);
}
