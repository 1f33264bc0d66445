#include "TStatusPanel.h"

#include "NativeWindow.h"

#include <commctrl.h>

TStatusPanel::TStatusPanel(TNativePanel* Label, int Width) : Label_(Label), Width_(Width) {}

AnsiString TStatusPanel::Text() const { return NativeWindow::Text(Label_); }

void TStatusPanel::SetText(const AnsiString& Value)
{
    SetWindowTextA(Label_, Value.c_str());
    const WPARAM part = WPARAM(GetWindowLongPtrA(Label_, GWLP_ID));
    SendMessageA(GetParent(Label_), SB_SETTEXTA, part, reinterpret_cast<LPARAM>(Value.c_str()));
    // A screen reader names the bar by its text (TControlAccessible), so it can announce the change.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, GetParent(Label_), OBJID_CLIENT, CHILDID_SELF);
}
