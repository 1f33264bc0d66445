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
    // The class layer sees the size at 96 pixels per inch; the window gets the text's own, unrounded.
    const int dpi = NativeWindow::Dpi(label);
    TControl::SetBounds(Left(), Top(), NativeWindow::Unscale(size.cx, dpi),
                        NativeWindow::Unscale(metrics.tmHeight, dpi));
    SetWindowPos(label, nullptr, 0, 0, size.cx, metrics.tmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
