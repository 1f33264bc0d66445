#include "NativeWindow.h"

#include <commctrl.h>

namespace {

constexpr const char* kControlProperty = "KelvaraControl";

LRESULT CALLBACK ContainerProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR)
{
    switch (Message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: return SendMessageA(GetAncestor(Window, GA_ROOT), Message, WParam, LParam);
    case WM_ERASEBKGND: {
        // a group box paints only its frame and caption: the face inside is the form's
        RECT client;
        GetClientRect(Window, &client);
        FillRect(reinterpret_cast<HDC>(WParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    default: return DefSubclassProc(Window, Message, WParam, LParam);
    }
}

} // namespace

namespace NativeWindow {

HWND CreateChild(const char* ClassName, DWORD Style, DWORD ExStyle, HWND Parent)
{
    HWND window = CreateWindowExA(ExStyle, ClassName, "", WS_CHILD | Style, 0, 0, 0, 0, Parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) throw Exception(AnsiString("Cannot create a window of class ") + ClassName);
    return window;
}

void Attach(HWND Window, TControl* Control) { SetPropA(Window, kControlProperty, Control); }

TControl* ControlOf(HWND Window) { return static_cast<TControl*>(GetPropA(Window, kControlProperty)); }

AnsiString Text(HWND Window)
{
    AnsiString text(size_t(GetWindowTextLengthA(Window)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(Window, text.data(), int(text.size()))));
    return text;
}

void PassNotificationsUp(HWND Container) { SetWindowSubclass(Container, ContainerProc, 1, 0); }

COLORREF ColorRef(TColor Color)
{
    if (Color & 0x80000000u) return GetSysColor(int(Color & 0xFF));
    return COLORREF(Color & 0xFFFFFF);
}

int Dpi(HWND Window)
{
    HDC dc = GetDC(Window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(Window, dc);
    return dpi > 0 ? dpi : 96;
}

} // namespace NativeWindow
