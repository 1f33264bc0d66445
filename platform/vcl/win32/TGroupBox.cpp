#include "TGroupBox.h"

#include "NativeWindow.h"

namespace {

HWND NewGroupBox(HWND Parent)
{
    // A container of its own, so that its controls are placed from its corner and clipped to it;
    // their notifications go on to the form. Tab moves into it.
    HWND box = NativeWindow::CreateChild("BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, Parent);
    NativeWindow::PassNotificationsUp(box);
    return box;
}

} // namespace

TGroupBox::TGroupBox(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent, NewGroupBox(AParent->Handle()))
{
}

AnsiString TGroupBox::Caption() const { return NativeWindow::Text(Handle()); }
void TGroupBox::SetCaption(const AnsiString& Value) { SetWindowTextA(Handle(), Value.c_str()); }
