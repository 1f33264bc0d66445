#include "TLabel.h"

#include "NativeWindow.h"

TLabel::TLabel(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, NativeWindow::CreateChild("STATIC", SS_LEFT | SS_NOPREFIX, 0, AParent->Handle()))
{
}

AnsiString TLabel::Caption() const { return NativeWindow::Text(Handle()); }

void TLabel::SetCaption(const AnsiString& Value)
{
    SetWindowTextA(Handle(), Value.c_str());
    AdjustSize();
}

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    AdjustSize();
}

void TLabel::SetFont(const TFont& Value)
{
    TControl::SetFont(Value);
    AdjustSize();
}

void TLabel::AdjustSize()
{
    HWND label = Handle();
    const AnsiString caption = NativeWindow::Text(label);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, caption.c_str(), int(caption.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, size.cx, metrics.tmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
