#include "TLabel.h"

#include "NativeWindow.h"

TLabel::TLabel(TComponent* AOwner, TControl* AParent, const TCreateParams& Params)
    : TControl(AOwner, AParent,
               NativeWindow::CreateChild("STATIC", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, AParent->Handle(), Params))
{
}

AnsiString TLabel::Caption() const { return NativeWindow::Text(Handle()); }

void TLabel::SetCaption(const AnsiString& Value)
{
    if (Caption() == Value) return;
    SetWindowTextA(Handle(), Value.c_str());
    AdjustSize();
}

void TLabel::AdjustSize()
{
    HWND label = Handle();
    const AnsiString caption = NativeWindow::Text(label);
    // Measured on a memory device: the label's own would cost the window server a visit, and the
    // text comes out the same with the same font.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, caption.c_str(), int(caption.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The class layer sees the size at 96 pixels per inch; the window gets the text's own, unrounded.
    const int dpi = NativeWindow::Dpi(label);
    TControl::SetBounds(Left(), Top(), NativeWindow::Unscale(size.cx, dpi),
                        NativeWindow::Unscale(metrics.tmHeight, dpi));
    const int left = NativeWindow::Scale(Left(), dpi), top = NativeWindow::Scale(Top(), dpi);
    NativeWindow::Place(label, RECT{left, top, left + size.cx, top + metrics.tmHeight});
}
