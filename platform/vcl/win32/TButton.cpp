#include "TButton.h"

#include "NativeWindow.h"
#include "TControlImpl.h"

// A button's window is made when the button is first shown: a form often hides buttons until
// they apply.
TButton::TButton(TComponent* AOwner, TControl* AParent, const TCreateParams& Params)
    : TControl(AOwner, AParent, nullptr)
{
    Backend().MakeLater(
        [AParent](const TCreateParams& Made) {
            return NativeWindow::CreateChild("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, AParent->Handle(),
                                             Made);
        },
        Params);
}

AnsiString TButton::Caption() const { return HandleAllocated() ? NativeWindow::Text(Handle()) : Backend().PendingText; }

void TButton::SetCaption(const AnsiString& Value)
{
    if (!HandleAllocated())
        Backend().PendingText = Value;
    else if (Caption() != Value)
        SetWindowTextA(Handle(), Value.c_str());
}

void TButton::Click()
{
    if (!Enabled()) return;
    RunHandler([this] {
        if (OnClick) OnClick(this);
    });
}
