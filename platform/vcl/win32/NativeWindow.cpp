#include "NativeWindow.h"

#include <commctrl.h>

#include "TControl.h"
#include "TControlAccessible.h"

namespace {

constexpr int kDesignDpi = 96;

// The slots of a form window's extra bytes. kTipsPendingSlot is set when a control was given a
// tip before the form's tooltip window was made.
enum FormSlot { kDpiSlot, kTooltipSlot, kFontSlot, kTipsPendingSlot, kFocusSlot };

// A form's window: one of this program's classes with a form's extra bytes.
bool IsForm(HWND Window)
{
    return GetClassLongPtrA(Window, GCL_CBWNDEXTRA) == NativeWindow::kFormExtraBytes &&
           reinterpret_cast<HMODULE>(GetClassLongPtrA(Window, GCLP_HMODULE)) == GetModuleHandleA(nullptr);
}

LONG_PTR FormValue(HWND Form, FormSlot Slot)
{
    return IsForm(Form) ? GetWindowLongPtrA(Form, int(Slot * sizeof(LONG_PTR))) : 0;
}

void SetFormValue(HWND Form, FormSlot Slot, LONG_PTR Value)
{
    if (IsForm(Form)) SetWindowLongPtrA(Form, int(Slot * sizeof(LONG_PTR)), Value);
}

// A routine of newer systems, or nullptr where the system lacks it.
template <class Function> Function User32Routine(const char* Name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), Name)));
}

// Pixels per inch of the screen as its device context gives them.
int DeviceDpi()
{
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : kDesignDpi;
}

HWND TooltipOf(HWND Form) { return reinterpret_cast<HWND>(FormValue(Form, kTooltipSlot)); }

// Tells Tooltip the tip of Control; an empty text removes it.
void SetTool(HWND Tooltip, HWND Control, const AnsiString& Text)
{
    HWND container = GetParent(Control);
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE; // known to every version of the common controls
    // The program's message loop relays the mouse to the tooltip (RelayMouse): a subclass of the
    // control would cost a look-up of its chain on each of its messages.
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = container != nullptr ? container : Control;
    tool.uId = reinterpret_cast<UINT_PTR>(Control);
    tool.lpszText = const_cast<char*>(Text.c_str()); // copied by the tooltip window
    SendMessageA(Tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    if (!Text.empty()) SendMessageA(Tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The controls of Form that show a tip now.
std::vector<TControl*> ControlsWithTips(HWND Form)
{
    std::vector<TControl*> found;
    for (TControl* control : NativeWindow::ControlsIn(Form))
        if (control->ShowHint() && !control->Hint().empty()) found.push_back(control);
    return found;
}

// The form's tooltip window with a tool for each control that shows a tip, or nullptr when none
// does. Made only when the mouse first comes, since most starts end before anybody rests it on a
// control; owned by the form, so it goes with it.
HWND MakeTooltip(HWND Form)
{
    SetFormValue(Form, kTipsPendingSlot, 0);
    const std::vector<TControl*> controls = ControlsWithTips(Form);
    if (controls.empty()) return nullptr;
    HWND tooltip =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Form, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Tips are no reason to end the program from inside its message loop: without the window
    // the form shows none.
    if (tooltip == nullptr) return nullptr;
    SetFormValue(Form, kTooltipSlot, reinterpret_cast<LONG_PTR>(tooltip));
    for (const TControl* control : controls) SetTool(tooltip, control->Handle(), control->Hint());
    return tooltip;
}

} // namespace

namespace NativeWindow {

namespace {

// Bounds of Params in Parent's client area: the edges are scaled, as the control's bounds are
// (TControl::SetBounds).
RECT ChildBounds(HWND Parent, const TCreateParams& Params)
{
    const int dpi = Dpi(Parent);
    const int left = Scale(Params.Left, dpi), top = Scale(Params.Top, dpi);
    return RECT{left, top, Scale(Params.Left + Params.Width, dpi), Scale(Params.Top + Params.Height, dpi)};
}

} // namespace

HWND CreateChild(const char* ClassName, DWORD Style, DWORD ExStyle, HWND Parent, const TCreateParams& Params)
{
    const RECT r = ChildBounds(Parent, Params);
    HWND window =
        CreateWindowExA(ExStyle, ClassName, Params.Caption.c_str(), WS_CHILD | Style, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, Parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) throw Exception(AnsiString("Cannot create a window of class ") + ClassName);
    return window;
}

HWND CreateUnicodeChild(const wchar_t* ClassName, DWORD Style, DWORD ExStyle, HWND Parent, const TCreateParams& Params)
{
    const RECT r = ChildBounds(Parent, Params);
    HWND window =
        CreateWindowExW(ExStyle, ClassName, Wide(Params.Caption).c_str(), WS_CHILD | Style, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, Parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        const std::wstring name(ClassName);
        throw Exception("Cannot create a window of class " + AnsiString(name.begin(), name.end()));
    }
    return window;
}

void Place(HWND Window, const RECT& Rect)
{
    RECT now{};
    if (GetWindowRect(Window, &now))
        MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&now), 2);
    if (EqualRect(&now, &Rect)) return;
    SetWindowPos(Window, nullptr, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Attach(HWND Window, TControl* Control)
{
    SetWindowLongPtrA(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Control));
    // A control's accessible object reads the control: it serves while they are tied.
    if ((GetWindowLongPtrA(Window, GWL_STYLE) & WS_CHILD) == 0) return;
    if (Control != nullptr)
        TControlAccessible::Serve(Window);
    else
        TControlAccessible::Stop(Window);
}

TControl* ControlOf(HWND Window) { return reinterpret_cast<TControl*>(GetWindowLongPtrA(Window, GWLP_USERDATA)); }

std::vector<TControl*> ControlsIn(HWND Window)
{
    std::vector<TControl*> found;
    EnumChildWindows(
        Window,
        [](HWND Child, LPARAM Found) -> BOOL {
            if (TControl* control = ControlOf(Child))
                reinterpret_cast<std::vector<TControl*>*>(Found)->push_back(control);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

AnsiString Text(HWND Window)
{
    AnsiString text(size_t(GetWindowTextLengthA(Window)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(Window, text.data(), int(text.size()))));
    return text;
}

std::wstring WideText(HWND Window)
{
    std::wstring text(size_t(GetWindowTextLengthW(Window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(Window, text.data(), int(text.size()))));
    return text;
}

std::wstring Wide(const AnsiString& Text)
{
    if (Text.empty()) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, Text.data(), int(Text.size()), wide.data(), size);
    return wide;
}

std::optional<AnsiString> ExactSystemText(const std::wstring& Text)
{
    if (Text.empty()) return AnsiString();
    const int size = WideCharToMultiByte(CP_ACP, 0, Text.data(), int(Text.size()), nullptr, 0, nullptr, nullptr);
    AnsiString bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, Text.data(), int(Text.size()), bytes.data(), size, nullptr, nullptr);
    // The system puts a look-alike or a question mark where the code page lacks a character, and
    // says so for some code pages only: the way back tells for every one.
    if (Wide(bytes) != Text) return std::nullopt;
    return bytes;
}

COLORREF ColorRef(TColor Color)
{
    if (Color & 0x80000000u) return GetSysColor(int(Color & 0xFF));
    return COLORREF(Color & 0xFFFFFF);
}

int Dpi(HWND Window)
{
    HWND form = GetAncestor(Window, GA_ROOT);
    const auto recorded = int(FormValue(form, kDpiSlot));
    return recorded > 0 ? recorded : ScreenDpi(form);
}

int ScreenDpi(HWND Window)
{
    using GetDpiForWindowRoutine = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Routine<GetDpiForWindowRoutine>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(Window); dpi > 0) return int(dpi);
    }
    return DeviceDpi();
}

int SystemDpi()
{
    using GetDpiForSystemRoutine = UINT(WINAPI*)();
    static const auto getDpiForSystem = User32Routine<GetDpiForSystemRoutine>("GetDpiForSystem");
    if (getDpiForSystem != nullptr) {
        if (const UINT dpi = getDpiForSystem(); dpi > 0) return int(dpi);
    }
    return DeviceDpi();
}

void SetDpi(HWND Form, int Dpi) { SetFormValue(Form, kDpiSlot, Dpi); }

int Scale(int Value, int Dpi) { return MulDiv(Value, Dpi, kDesignDpi); }
int Unscale(int Value, int Dpi) { return MulDiv(Value, kDesignDpi, Dpi); }

SIZE FrameSize(HWND Window, int Width, int Height, int Dpi)
{
    return FrameSize(DWORD(GetWindowLongPtrA(Window, GWL_STYLE)), DWORD(GetWindowLongPtrA(Window, GWL_EXSTYLE)), Width,
                     Height, Dpi);
}

SIZE FrameSize(DWORD Style, DWORD ExStyle, int Width, int Height, int Dpi)
{
    using AdjustForDpiRoutine = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Routine<AdjustForDpiRoutine>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, Width, Height};
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, Style, FALSE, ExStyle, UINT(Dpi)))
        AdjustWindowRectEx(&frame, Style, FALSE, ExStyle);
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

void SetFormFont(HWND Form, HFONT Font) { SetFormValue(Form, kFontSlot, reinterpret_cast<LONG_PTR>(Font)); }

HFONT FormFont(HWND Form) { return reinterpret_cast<HFONT>(FormValue(Form, kFontSlot)); }

void SetFocusOnReturn(HWND Form, HWND Control) { SetFormValue(Form, kFocusSlot, reinterpret_cast<LONG_PTR>(Control)); }

HWND FocusOnReturn(HWND Form) { return reinterpret_cast<HWND>(FormValue(Form, kFocusSlot)); }

void SetTooltip(HWND Control, const AnsiString& Text)
{
    HWND form = GetAncestor(Control, GA_ROOT);
    if (HWND tooltip = TooltipOf(form)) {
        SetTool(tooltip, Control, Text);
        return;
    }
    // The tooltip window takes the tips from the controls when it is made.
    if (!Text.empty() && FormValue(form, kTipsPendingSlot) == 0) SetFormValue(form, kTipsPendingSlot, 1);
}

void RelayMouse(const MSG& Message)
{
    if (Message.message < WM_MOUSEFIRST || Message.message > WM_MOUSELAST || Message.hwnd == nullptr) return;
    HWND form = GetAncestor(Message.hwnd, GA_ROOT);
    HWND tooltip = TooltipOf(form);
    if (tooltip == nullptr && FormValue(form, kTipsPendingSlot) != 0) tooltip = MakeTooltip(form);
    if (tooltip != nullptr) SendMessageA(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&Message));
}

} // namespace NativeWindow
