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
}
