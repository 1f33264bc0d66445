/*
 * Turns key presses into edits at the end of the line store, then repaints. The constructor ties
 * store, line list and view together. The destructor unties them again.
 */
#include "TMemo.h"

#include "TTerminalView.h"

namespace {

constexpr uint16_t kBackspace = 8;

bool Printable(const AnsiString& Text)
{
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed.
    return !Text.empty() && static_cast<unsigned char>(Text[0]) >= 0x20 && Text[0] != 0x7F;
}

} // namespace

TMemo::TMemo(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, NewView(AParent)), store_(std::make_unique<TLineStore>(Cells()))
{
    // The line list gives an empty store its first line, which typing needs.
    lines_ = std::make_unique<TStrings>(*store_, [this] { Repaint(); });
    TTerminalView* view = View();
    view->SetStore(store_.get());
    view->KeyPressed = [this](uint16_t Key, TShiftState Shift, const std::string& Text) {
        KeyPressed(Key, Shift, Text);
    };
    BindView(*view, true);
}

TMemo::~TMemo()
{
    // Members are destroyed before the base class, so the view must let go of them first.
    if (TTerminalView* view = View()) {
        BindView(*view, false);
        view->KeyPressed = nullptr;
        view->SetStore(nullptr);
    }
}

void TMemo::Repaint()
{
    if (TTerminalView* view = View()) view->StoreChanged();
}

void TMemo::KeyPressed(uint16_t Key, TShiftState Shift, const AnsiString& Text)
{
    const uint16_t pressed = Key;
    RunHandler([&] {
        if (OnKeyDown) OnKeyDown(this, Key, Shift);
    });
    // A key without a code of its own (a letter of another layout) still types.
    if (Key == 0 && pressed != 0) return;
    // Key is what the handler left: one changed to 13 breaks the line.
    if (Key == VK_RETURN)
        store_->Add({});
    else if (Key == kBackspace)
        store_->EraseLastCharacter();
    else if (Printable(Text))
        store_->AppendToLast(Text);
    else
        return;
    Repaint();
}
