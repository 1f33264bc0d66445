#include "TButton.h"

#include "NativeWindow.h"

TButton::TButton(TComponent* AOwner, TControl* AParent, const TCreateParams& Params)
    : TControl(AOwner, AParent,
               NativeWindow::CreateChild("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, AParent->Handle(),
                                         Params))
{
}

AnsiString TButton::Caption() const { return NativeWindow::Text(Handle()); }
void TButton::SetCaption(const AnsiString& Value)
{
    if (Caption() != Value) SetWindowTextA(Handle(), Value.c_str());
}

void TButton::Click()
{
    if (!IsWindowEnabled(Handle())) return;
    RunHandler([this] {
        if (OnClick) OnClick(this);
    });
}
