#include "TStatusPanel.h"

#include "NativeWindow.h"

#include <commctrl.h>

TStatusPanel::TStatusPanel(TNativePanel* Label, int Width) : label_(Label), width_(Width) {}

AnsiString TStatusPanel::Text() const { return NativeWindow::Text(label_); }

void TStatusPanel::SetText(const AnsiString& Value)
{
    SetWindowTextA(label_, Value.c_str());
    const WPARAM part = WPARAM(GetWindowLongPtrA(label_, GWLP_ID));
    SendMessageA(GetParent(label_), SB_SETTEXTA, part, reinterpret_cast<LPARAM>(Value.c_str()));
    // A screen reader names the bar by its text (TControlAccessible), so it can announce the change.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, GetParent(label_), OBJID_CLIENT, CHILDID_SELF);
}
