#include "TMemo.h"

#include "TTerminalView.h"

namespace {

constexpr uint16_t kBackspace = 8;

// Owned by the parent widget.
TTerminalView* NewView(TControl* Parent) { return new TTerminalView(Parent->Handle()); }

TTerminalView* View(const TControl& Memo) { return static_cast<TTerminalView*>(Memo.Handle()); }

bool Printable(const AnsiString& Text)
{
    return !Text.empty() && static_cast<unsigned char>(Text[0]) >= 0x20 && Text[0] != 0x7F;
}

} // namespace

TMemo::TMemo(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, NewView(AParent)), Store_(std::make_unique<TLineStore>())
{
    Lines_ = std::make_unique<TStrings>(*Store_, [this] {
        if (TTerminalView* view = View(*this)) view->StoreChanged();
    });
    TTerminalView* view = View(*this);
    view->SetStore(Store_.get());
    view->KeyPressed = [this](uint16_t Key, TShiftState Shift, const std::string& Text) {
        KeyPressed(Key, Shift, Text);
    };
}

TMemo::~TMemo()
{
    if (TTerminalView* view = View(*this)) {
        view->KeyPressed = nullptr;
        view->SetStore(nullptr);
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
    else if (Key == kBackspace)
        Store_->EraseLastCharacter();
    else if (Printable(Text))
        Store_->AppendToLast(Text);
    else
        return;
    if (TTerminalView* view = View(*this)) view->StoreChanged();
}
