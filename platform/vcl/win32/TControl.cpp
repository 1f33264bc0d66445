#include "TControl.h"

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "NativeWindow.h"
#include "TControlImpl.h"

namespace {

struct FontDeleter {
    void operator()(HFONT Font) const { DeleteObject(Font); }
};
using FontHandle = std::shared_ptr<std::remove_pointer_t<HFONT>>;

FontHandle MakeFont(const TFont& Font, int Dpi)
{
    const int height = NativeWindow::Scale(Font.Height, Dpi);
    return FontHandle(CreateFontA(height, 0, 0, 0, Font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, Font.Name.c_str()),
                      FontDeleter{});
}

bool SameFace(const TFont& A, const TFont& B) { return A.Name == B.Name && A.Height == B.Height && A.Bold == B.Bold; }

bool IsTopLevel(HWND Window) { return (GetWindowLongPtrA(Window, GWL_STYLE) & WS_CHILD) == 0; }

} // namespace

TControl::TControl(TComponent* AOwner, TControl* AParent, TNativeControl* AHandle)
    : TComponent(AOwner), d_(std::make_unique<Impl>()), parent_(AParent)
{
    d_->Window = AHandle;
    if (AHandle != nullptr) NativeWindow::Attach(AHandle, this);
}

void TControl::Impl::MakeLater(WindowMaker Maker, const TCreateParams& Params)
{
    Make = std::move(Maker);
    PendingText = Params.Caption;
    Left = Params.Left;
    Top = Params.Top;
    Width = Params.Width;
    Height = Params.Height;
}

TControl::~TControl()
{
    if (d_->Window != nullptr && IsWindow(d_->Window)) NativeWindow::Attach(d_->Window, nullptr);
}

TNativeControl* TControl::Handle() const
{
    if (d_->Window == nullptr && d_->Make) d_->MakeWindow(const_cast<TControl&>(*this));
    return d_->Window;
}

bool TControl::HandleAllocated() const { return d_->Window != nullptr; }

void TControl::Impl::MakeWindow(TControl& Control)
{
    Window = std::exchange(Make, nullptr)(
        TCreateParams{.Caption = PendingText, .Left = Left, .Top = Top, .Width = Width, .Height = Height});
    PendingText.clear();
    NativeWindow::Attach(Window, &Control);
    // What was set while there was no window; the maker makes it visible, enabled, a tab stop.
    if (FontSet) Control.SetFont(Control.font_);
    if (Control.showHint_ && !Control.hint_.empty()) Control.ShowTooltip(Control.hint_);
    Control.SetTabStop(Control.tabOrder_ >= 0);
    if (!Enabled) EnableWindow(Window, FALSE);
    if (!Visible) ShowWindow(Window, SW_HIDE);
    const TControl* root = &Control;
    while (root->parent_ != nullptr) root = root->parent_;
    if (root->d_->LateWindowMade) root->d_->LateWindowMade();
}

TNativeContext* TControl::Context() const { return d_->Window; }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    d_->Left = ALeft;
    d_->Top = ATop;
    d_->Width = AWidth;
    d_->Height = AHeight;
    HWND window = d_->Window;
    if (window == nullptr) return; // made with these bounds
    const int dpi = NativeWindow::Dpi(window);
    if (IsTopLevel(window)) {
        // A place on the screen stays where it is; the size is the client area's, scaled.
        const int width = NativeWindow::Scale(AWidth, dpi), height = NativeWindow::Scale(AHeight, dpi);
        const SIZE frame = NativeWindow::FrameSize(window, width, height, dpi);
        // A window made at its place and size is left alone: each move costs the window server a visit.
        RECT now{}, client{};
        if (GetWindowRect(window, &now) && now.left == ALeft && now.top == ATop && GetClientRect(window, &client) &&
            client.right == width && client.bottom == height)
            return;
        SetWindowPos(window, nullptr, ALeft, ATop, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        // The frame the system really drew may differ from the one it was asked for: mend by the difference.
        if (GetClientRect(window, &client) && (client.right != width || client.bottom != height) && !IsIconic(window))
            SetWindowPos(window, nullptr, 0, 0, frame.cx + width - client.right, frame.cy + height - client.bottom,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // The edges are scaled, so that controls that meet in the design still meet.
    const int left = NativeWindow::Scale(ALeft, dpi);
    const int top = NativeWindow::Scale(ATop, dpi);
    NativeWindow::Place(window, RECT{left, top, NativeWindow::Scale(ALeft + AWidth, dpi),
                                     NativeWindow::Scale(ATop + AHeight, dpi)});
}

int TControl::Left() const
{
    RECT rect{};
    if (d_->Window != nullptr && IsTopLevel(d_->Window) && GetWindowRect(d_->Window, &rect)) return rect.left;
    return d_->Left;
}

int TControl::Top() const
{
    RECT rect{};
    if (d_->Window != nullptr && IsTopLevel(d_->Window) && GetWindowRect(d_->Window, &rect)) return rect.top;
    return d_->Top;
}

int TControl::Width() const { return d_->Width; }
int TControl::Height() const { return d_->Height; }

bool TControl::Visible() const
{
    if (d_->Window == nullptr) return d_->Visible;
    return (GetWindowLongPtrA(d_->Window, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool Value)
{
    if (d_->Window == nullptr) {
        d_->Visible = Value;
        // Shown on a shown window: made now; else when the form shows it.
        if (Value && parent_ != nullptr && parent_->HandleAllocated() && IsWindowVisible(parent_->d_->Window))
            d_->MakeWindow(*this);
        return;
    }
    if (Visible() != Value) ShowWindow(d_->Window, Value ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Enabled() const
{
    if (d_->Window == nullptr) return d_->Enabled;
    return IsWindowEnabled(d_->Window) != FALSE;
}

void TControl::SetEnabled(bool Value)
{
    if (d_->Window == nullptr) {
        d_->Enabled = Value;
        return;
    }
    EnableWindow(d_->Window, Value ? TRUE : FALSE);
}

void TControl::SetFont(const TFont& Value)
{
    font_ = Value;
    d_->FontSet = true;
    if (d_->Window == nullptr) return; // given to the window when it is made
    const int dpi = NativeWindow::Dpi(Handle());
    // Most controls show their parent's font: they share its handle, since every font made costs
    // the system a search through its faces.
    FontHandle font;
    for (const TControl* c = parent_; c != nullptr && !font; c = c->parent_)
        if (c->d_->Font && c->d_->FontDpi == dpi && SameFace(c->font_, Value)) font = c->d_->Font;
    if (!font) font = MakeFont(Value, dpi);
    // A window not shown yet is drawn with its font when it is.
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), IsWindowVisible(Handle()));
    d_->Font = std::move(font); // the old one only now, when no longer selected
    d_->FontDpi = dpi;
}

void TControl::SetColor(TColor Value)
{
    color_ = Value;
    if (d_->Window != nullptr && IsWindowVisible(d_->Window)) InvalidateRect(Handle(), nullptr, TRUE);
}

// The control's accessible object reads the name when a client asks for it (TControlAccessible);
// a client that has asked already learns of the change.
void TControl::ShowAccessibleName(const AnsiString&)
{
    if (d_->Window != nullptr) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, d_->Window, OBJID_CLIENT, CHILDID_SELF);
}

void TControl::ShowTooltip(const AnsiString& Text)
{
    if (d_->Window != nullptr) NativeWindow::SetTooltip(d_->Window, Text);
}

void TControl::SetTabStop(bool Stop)
{
    if (d_->Window == nullptr) return;
    const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
    const LONG_PTR wanted = Stop ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP));
    if (wanted != style) SetWindowLongPtrA(Handle(), GWL_STYLE, wanted);
}

bool TControl::CanFocus() const
{
    HWND window = d_->Window;
    if (window == nullptr) return false; // not shown yet
    if ((GetWindowLongPtrA(window, GWL_STYLE) & WS_TABSTOP) == 0) return false;
    for (HWND w = window; w != nullptr && !IsTopLevel(w); w = GetParent(w)) {
        const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
        if ((style & WS_VISIBLE) == 0 || (style & WS_DISABLED) != 0) return false;
    }
    return IsWindowEnabled(GetAncestor(window, GA_ROOT)) != FALSE;
}

bool TControl::Focused() const { return d_->Window != nullptr && GetFocus() == d_->Window; }

void TControl::SetFocus() { ::SetFocus(Handle()); }
