#include "TControl.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "NativeWindow.h"
#include "TApplication.h"

namespace {

constexpr int kDesignPixelsPerInch = 96;

struct FontDeleter {
    void operator()(HFONT Font) const { DeleteObject(Font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

FontHandle MakeFont(const TFont& Font, int Dpi)
{
    const int height = MulDiv(Font.Height, Dpi, kDesignPixelsPerInch);
    return FontHandle(CreateFontA(height, 0, 0, 0, Font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, Font.Name.c_str()));
}

bool IsTopLevel(HWND Window) { return (GetWindowLongPtrA(Window, GWL_STYLE) & WS_CHILD) == 0; }

} // namespace

struct TControl::Impl {
    HWND window = nullptr;
    FontHandle font;
};

TControl::TControl(TComponent* AOwner, TControl* AParent, TNativeControl* AHandle)
    : TComponent(AOwner), d_(std::make_unique<Impl>()), Parent_(AParent)
{
    d_->window = AHandle;
    NativeWindow::Attach(AHandle, this);
}

TControl::~TControl()
{
    if (d_->window != nullptr && IsWindow(d_->window)) NativeWindow::Attach(d_->window, nullptr);
}

TNativeControl* TControl::Handle() const { return d_->window; }

TNativeContext* TControl::Context() const { return d_->window; }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    HWND window = Handle();
    if (IsTopLevel(window)) {
        // as for a window of the toolkit: the size is the client area's
        RECT frame{0, 0, AWidth, AHeight};
        AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
        SetWindowPos(window, nullptr, ALeft, ATop, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    SetWindowPos(window, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

RECT PlaceInParent(HWND Window)
{
    RECT rect{};
    GetWindowRect(Window, &rect);
    if (HWND parent = GetParent(Window); parent != nullptr && !IsTopLevel(Window))
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

int TControl::Left() const { return PlaceInParent(Handle()).left; }
int TControl::Top() const { return PlaceInParent(Handle()).top; }

int TControl::Width() const
{
    RECT rect{};
    if (IsTopLevel(Handle())) {
        GetClientRect(Handle(), &rect);
        return rect.right;
    }
    GetWindowRect(Handle(), &rect);
    return rect.right - rect.left;
}

int TControl::Height() const
{
    RECT rect{};
    if (IsTopLevel(Handle())) {
        GetClientRect(Handle(), &rect);
        return rect.bottom;
    }
    GetWindowRect(Handle(), &rect);
    return rect.bottom - rect.top;
}

bool TControl::Visible() const { return (GetWindowLongPtrA(Handle(), GWL_STYLE) & WS_VISIBLE) != 0; }
void TControl::SetVisible(bool Value) { ShowWindow(Handle(), Value ? SW_SHOWNA : SW_HIDE); }

bool TControl::Enabled() const { return IsWindowEnabled(Handle()) != FALSE; }
void TControl::SetEnabled(bool Value) { EnableWindow(Handle(), Value ? TRUE : FALSE); }

void TControl::SetFont(const TFont& Value)
{
    Font_ = Value;
    FontHandle font = MakeFont(Value, NativeWindow::Dpi(Handle()));
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    d_->font = std::move(font); // the old one only now, when no longer selected
}

void TControl::SetColor(TColor Value)
{
    Color_ = Value;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TControl::SetHint(const AnsiString& Value, bool Show)
{
    Hint_ = Value;
    ShowHint_ = Show;
}

void TControl::SetTabOrder(int Value)
{
    TabOrder_ = Value;
    LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
    style = Value >= 0 ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP));
    SetWindowLongPtrA(Handle(), GWL_STYLE, style);
}

bool TControl::CanFocus() const
{
    HWND window = Handle();
    if ((GetWindowLongPtrA(window, GWL_STYLE) & WS_TABSTOP) == 0) return false;
    for (HWND w = window; w != nullptr && !IsTopLevel(w); w = GetParent(w)) {
        const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
        if ((style & WS_VISIBLE) == 0 || (style & WS_DISABLED) != 0) return false;
    }
    return IsWindowEnabled(GetAncestor(window, GA_ROOT)) != FALSE;
}

bool TControl::Focused() const { return GetFocus() == Handle(); }

void TControl::SetFocus() { ::SetFocus(Handle()); }

bool TControl::RunHandler(const std::function<void()>& Handler) const
{
    try {
        Handler();
        return true;
    } catch (...) {
        for (TComponent* owner = Owner(); owner != nullptr; owner = owner->Owner()) {
            if (auto* application = dynamic_cast<TApplication*>(owner)) {
                application->HandleException(std::current_exception());
                return false;
            }
        }
        std::fputs("kelvara: an exception left a handler of a control without an application\n", stderr);
        return false;
    }
}
