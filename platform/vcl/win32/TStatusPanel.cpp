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
}
