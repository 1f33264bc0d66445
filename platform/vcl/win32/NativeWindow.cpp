#include "NativeWindow.h"

#include <commctrl.h>

namespace {

constexpr const char* kControlProperty = "KelvaraControl";
constexpr const char* kDpiProperty = "KelvaraDpi";
constexpr const char* kTooltipProperty = "KelvaraTooltip";
constexpr int kDesignDpi = 96;

// A routine of newer systems, or nullptr where the system lacks it.
template <class Function> Function User32Routine(const char* Name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), Name)));
}

// The form's tooltip window, made when first needed; owned by the form, so it goes with it.
HWND TooltipOf(HWND Form, bool Create)
{
    auto* tooltip = static_cast<HWND>(GetPropA(Form, kTooltipProperty));
    if (tooltip != nullptr || !Create) return tooltip;
    tooltip =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Form, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (tooltip == nullptr) throw Exception(AnsiString("Cannot create a window of class ") + TOOLTIPS_CLASSA);
    SetPropA(Form, kTooltipProperty, tooltip);
    return tooltip;
}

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
    HWND form = GetAncestor(Window, GA_ROOT);
    const auto recorded = int(reinterpret_cast<INT_PTR>(GetPropA(form, kDpiProperty)));
    return recorded > 0 ? recorded : ScreenDpi(form);
}

int ScreenDpi(HWND Window)
{
    using GetDpiForWindowRoutine = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Routine<GetDpiForWindowRoutine>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(Window); dpi > 0) return int(dpi);
    }
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : kDesignDpi;
}

void SetDpi(HWND Form, int Dpi) { SetPropA(Form, kDpiProperty, reinterpret_cast<HANDLE>(INT_PTR(Dpi))); }

int Scale(int Value, int Dpi) { return MulDiv(Value, Dpi, kDesignDpi); }
int Unscale(int Value, int Dpi) { return MulDiv(Value, kDesignDpi, Dpi); }

SIZE FrameSize(HWND Window, int Width, int Height, int Dpi)
{
    using AdjustForDpiRoutine = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Routine<AdjustForDpiRoutine>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, Width, Height};
    const auto style = DWORD(GetWindowLongPtrA(Window, GWL_STYLE));
    const auto exStyle = DWORD(GetWindowLongPtrA(Window, GWL_EXSTYLE));
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, style, FALSE, exStyle, UINT(Dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void SetStatusParts(HWND Bar, const std::vector<int>& Widths)
{
    // Parts end at right edges; the edges, not the widths, are scaled, so that none drifts.
    const int dpi = Dpi(Bar);
    std::vector<int> edges;
    int right = 0;
    for (size_t i = 0; i + 1 < Widths.size(); ++i) edges.push_back(Scale(right += Widths[i], dpi));
    edges.push_back(-1);
    SendMessageA(Bar, SB_SETPARTS, WPARAM(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
}

void ForgetForm(HWND Form)
{
    RemovePropA(Form, kDpiProperty);
    RemovePropA(Form, kTooltipProperty);
}

void SetTooltip(HWND Control, const AnsiString& Text)
{
    HWND tooltip = TooltipOf(GetAncestor(Control, GA_ROOT), !Text.empty());
    if (tooltip == nullptr) return;
    HWND container = GetParent(Control);
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE; // known to every version of the common controls
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = container != nullptr ? container : Control;
    tool.uId = reinterpret_cast<UINT_PTR>(Control);
    tool.lpszText = const_cast<char*>(Text.c_str()); // copied by the tooltip window
    SendMessageA(tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    if (!Text.empty()) SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

} // namespace NativeWindow
