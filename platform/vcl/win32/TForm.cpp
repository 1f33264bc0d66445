#include "TForm.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "NativeWindow.h"
#include "TApplication.h"
#include "TButton.h"
#include "TControlImpl.h"
#include "TEdit.h"
#include "TStatusBar.h"
#include "TStatusPanels.h"
#include "TerminationEvent.h"
#include "TerminationRequest.h"

namespace {

constexpr const char* kClassName = "KelvaraForm";

LRESULT CALLBACK FormProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

// A single fixed border with the system menu and minimise box, the usual form's: a window made
// with the style it keeps is spared a change of frame, which costs the system a new frame.
constexpr DWORD kFixedFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// The window style of D's border and title bar buttons.
DWORD FormStyle(const TFormDescription& D)
{
    // A single fixed border: a caption without a sizing frame.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (D.BorderStyle == bsSizeable) style |= WS_THICKFRAME;
    if (D.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (D.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if ((D.BorderIcons & biMaximize) && D.BorderStyle == bsSizeable) style |= WS_MAXIMIZEBOX;
    return style;
}

// The form's window; where its description is known, made with the description's caption, style,
// place and client size (at the system's pixels per inch), so that loading it moves nothing.
HWND NewFormWindow(const TFormDescription* D)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FormProc;
    windowClass.cbWndExtra = NativeWindow::kFormExtraBytes;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(1));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass); // fails harmlessly when already registered
    DWORD style = kFixedFormStyle;
    int left = CW_USEDEFAULT, top = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    if (D != nullptr) {
        style = FormStyle(*D);
        const int dpi = NativeWindow::SystemDpi();
        const SIZE frame = NativeWindow::FrameSize(style, 0, NativeWindow::Scale(D->ClientWidth, dpi),
                                                   NativeWindow::Scale(D->ClientHeight, dpi), dpi);
        left = D->Left;
        top = D->Top;
        width = frame.cx;
        height = frame.cy;
    }
    HWND window = CreateWindowExA(0, kClassName, D != nullptr ? D->Caption : "", style, left, top, width, height,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) throw Exception("Cannot create the window");
    return window;
}

// Every control of Form again at Dpi from its design values; the window's top left at Origin.
void ScaleForm(TForm& Form, int Dpi, POINT Origin)
{
    NativeWindow::SetDpi(Form.Handle(), Dpi);
    Form.SetBounds(Origin.x, Origin.y, Form.Width(), Form.Height());
    Form.SetFont(Form.Font());
    for (TControl* control : NativeWindow::ControlsIn(Form.Handle())) {
        control->SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
        control->SetFont(control->Font());
        if (auto* bar = dynamic_cast<TStatusBar*>(control)) {
            std::vector<int> widths;
            for (int i = 0; i < bar->Panels().Count(); ++i) widths.push_back(bar->Panels().Items(i).Width());
            NativeWindow::SetStatusParts(bar->Handle(), widths);
        }
    }
    RedrawWindow(Form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A window that would reach past its screen's work area moves back onto it, the top left first.
void KeepOnWorkArea(HWND Window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT frame{};
    if (!GetWindowRect(Window, &frame) ||
        !GetMonitorInfoA(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& area = monitor.rcWork;
    const LONG left = std::max(area.left, std::min(frame.left, area.right - (frame.right - frame.left)));
    const LONG top = std::max(area.top, std::min(frame.top, area.bottom - (frame.bottom - frame.top)));
    if (left != frame.left || top != frame.top)
        SetWindowPos(Window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives the focus back to the control of Form that had it when Form was last deactivated, as a
// dialog does; false when that control is gone or cannot take it now.
bool ReturnFocus(HWND Form)
{
    HWND control = NativeWindow::FocusOnReturn(Form);
    if (control == nullptr || !IsWindow(control) || !IsChild(Form, control) || !IsWindowVisible(control) ||
        !IsWindowEnabled(control))
        return false;
    SetFocus(control);
    return true;
}

} // namespace

struct TForm::Window {
    explicit Window(const TFormDescription* Description) : Handle(NewFormWindow(Description)) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { DestroyWindow(Handle); }

    HWND Handle;
};

namespace {

// The form behind a window of the form's class: only forms are attached to those.
TForm* FormOf(HWND Window) { return static_cast<TForm*>(NativeWindow::ControlOf(Window)); }

LRESULT CALLBACK FormProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message) {
    case WM_COMMAND:
        if (HIWORD(WParam) == BN_CLICKED && LParam != 0) {
            if (auto* button = dynamic_cast<TButton*>(NativeWindow::ControlOf(reinterpret_cast<HWND>(LParam))))
                button->Click();
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC: {
        // labels and group box captions: the font's colour on the parent's face
        const TControl* control = NativeWindow::ControlOf(reinterpret_cast<HWND>(LParam));
        if (control == nullptr || dynamic_cast<const TEdit*>(control) != nullptr) break;
        HDC dc = reinterpret_cast<HDC>(WParam);
        SetTextColor(dc, NativeWindow::ColorRef(control->Font().Color));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETFONT:
        // kept for whoever asks the window for its font, as a dialog keeps it
        NativeWindow::SetFormFont(Window, reinterpret_cast<HFONT>(WParam));
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(NativeWindow::FormFont(Window));
    case WM_ACTIVATE:
        // Without this the system gives the focus to the form itself when it is active again
        // (after a message box, or after the user was in another window): no control would have
        // it, and the keyboard would do nothing.
        if (LOWORD(WParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(Window, focus)) NativeWindow::SetFocusOnReturn(Window, focus);
            return 0;
        }
        if (HIWORD(WParam) == 0 && ReturnFocus(Window)) return 0;
        break;
    case WM_SETFOCUS:
        // Restored from the task bar, the form itself is given the focus.
        if (ReturnFocus(Window)) return 0;
        break;
    case WM_CLOSE:
        if (TForm* form = FormOf(Window)) form->Close();
        return 0;
    case WM_GETDPISCALEDSIZE:
        // The size at the new pixels per inch, exactly: the scaled client area in the new frame.
        if (const TForm* form = FormOf(Window)) {
            const int dpi = int(WParam);
            *reinterpret_cast<SIZE*>(LParam) = NativeWindow::FrameSize(Window, NativeWindow::Scale(form->Width(), dpi),
                                                                       NativeWindow::Scale(form->Height(), dpi), dpi);
            return TRUE;
        }
        break;
    case WM_DPICHANGED:
        // The suggested place, with the size computed as above.
        if (TForm* form = FormOf(Window)) {
            const auto* suggested = reinterpret_cast<const RECT*>(LParam);
            ScaleForm(*form, HIWORD(WParam), POINT{suggested->left, suggested->top});
            return 0;
        }
        break;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        // Log-off or shut-down: the same orderly end as a termination request, settings included,
        // done before this returns, as the system may end the process then.
        if (WParam) {
            RequestTermination();
            if (const TForm* form = FormOf(Window))
                if (TApplication* application = form->Application()) application->Terminate();
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}

} // namespace

// The window must exist before the control part of the form is built around it.
TForm::WindowPtr TForm::NewWindow(TForm& /*Form*/, const TFormDescription* Description)
{
    return WindowPtr(std::make_unique<Window>(Description).release());
}

HWND TForm::WindowHandle(Window& W) { return W.Handle; }

void TForm::WindowDeleter::operator()(Window* W) const { std::default_delete<Window>()(W); }

AnsiString TForm::Caption() const { return NativeWindow::Text(window_->Handle); }
void TForm::SetCaption(const AnsiString& Value) { SetWindowTextA(window_->Handle, Value.c_str()); }

int TForm::ClientWidth() const { return Width(); }
int TForm::ClientHeight() const { return Height(); }

bool TForm::Resizable() const { return (GetWindowLongPtrA(window_->Handle, GWL_STYLE) & WS_THICKFRAME) != 0; }
bool TForm::CanMaximize() const { return (GetWindowLongPtrA(window_->Handle, GWL_STYLE) & WS_MAXIMIZEBOX) != 0; }

void TForm::ShowNative()
{
    // The controls whose windows are made when first shown, in their order; they take their
    // places in the tab chain together.
    std::function<void()> placeInTabChain = std::exchange(Backend().LateWindowMade, nullptr);
    bool made = false;
    for (TControl* control : controls_)
        if (!control->HandleAllocated() && control->Visible()) {
            control->Handle();
            made = true;
        }
    Backend().LateWindowMade = std::move(placeInTabChain);
    if (made) LinkTabChain();
    ShowWindow(window_->Handle, SW_SHOW);
    UpdateWindow(window_->Handle);
}

void TForm::CloseNative()
{
    if (CloseRequested()) ShowWindow(window_->Handle, SW_HIDE);
}

HWND TForm::NativeFocus() const { return GetFocus(); }

namespace {

// The controls whose windows are children of Parent's, in their z-order.
std::vector<TControl*> ChildrenInZOrder(const TControl& Parent)
{
    std::vector<TControl*> children = NativeWindow::ControlsIn(Parent.Handle());
    std::erase_if(children, [&Parent](const TControl* c) { return c->Parent() != &Parent; });
    return children;
}

// Puts Now (siblings in their z-order) in the order of Wanted: each window that does not follow
// the one before it already moves behind that one. Each move costs the window server a visit.
void OrderSiblings(std::vector<TControl*> Now, const std::vector<TControl*>& Wanted)
{
    for (size_t i = 0; i < Wanted.size(); ++i) {
        const auto at = std::find(Now.begin(), Now.end(), Wanted[i]);
        if (at != Now.end() && at == Now.begin() + std::ptrdiff_t(i)) continue;
        HWND after = i == 0 ? HWND_TOP : Wanted[i - 1]->Handle();
        SetWindowPos(Wanted[i]->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (at != Now.end()) Now.erase(at);
        Now.insert(Now.begin() + std::ptrdiff_t(i), Wanted[i]);
    }
}

} // namespace

void TForm::LinkTabChain()
{
    // The dialog manager moves through siblings in their z-order: each control, and each box on
    // the way to it, takes the last place among its siblings when the chain first reaches it.
    std::map<const TControl*, std::vector<TControl*>> reached; // per parent, in the order reached
    std::set<TControl*> placed;
    for (TControl* control : tabChain_)
        for (TControl* c = control; c != nullptr && c != this; c = c->Parent()) {
            if (!c->HandleAllocated()) continue; // takes its place when it is made
            if (!placed.insert(c).second) break;
            reached[c->Parent()].push_back(c);
        }
    for (const auto& [parent, chain] : reached) {
        std::vector<TControl*> now = ChildrenInZOrder(*parent), wanted;
        for (TControl* c : controls_)
            if (c->Parent() == parent && c->HandleAllocated() && !placed.count(c)) wanted.push_back(c);
        wanted.insert(wanted.end(), chain.begin(), chain.end());
        OrderSiblings(now, wanted);
    }
}

void TForm::ApplyWindowSettings(const TFormDescription& D)
{
    // A control whose window is made late takes its place in the tab chain then.
    Backend().LateWindowMade = [this] { LinkTabChain(); };
    HWND window = window_->Handle;
    const auto style = LONG_PTR(FormStyle(D));
    // The bits the system adds or keeps of its own (visible, clipped siblings) do not count.
    constexpr LONG_PTR kFrameBits =
        WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN | WS_POPUP;
    if ((GetWindowLongPtrA(window, GWL_STYLE) & kFrameBits) != style) {
        SetWindowLongPtrA(window, GWL_STYLE, style);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    NativeWindow::SetDpi(window, NativeWindow::ScreenDpi(window));
    SetBounds(D.Left, D.Top, D.ClientWidth, D.ClientHeight);
    KeepOnWorkArea(window);
    if (Caption() != D.Caption) SetCaption(D.Caption);
    SetColor(D.Color);
    SetFont(D.Font);
}
