#include "TForm.h"

#include "MainThread.h"

#include <windows.h>

#include <algorithm>
#include <functional>

#include "NativeWindow.h"
#include "TApplication.h"
#include "TButton.h"
#include "TEdit.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStatusPanels.h"
#include "TerminationEvent.h"

namespace {

constexpr const char* kClassName = "KelvaraForm";
constexpr const char* kFontProperty = "KelvaraFont";

LRESULT CALLBACK FormProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

HWND NewFormWindow()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FormProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(1));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass); // fails harmlessly when already registered
    HWND window =
        CreateWindowExA(0, kClassName, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) throw Exception("Cannot create the window");
    return window;
}

} // namespace

struct TForm::Window {
    HWND Handle = NewFormWindow();
    // Answers whether the window may close.
    std::function<bool()> CloseRequested;

    ~Window() { DestroyWindow(Handle); }
};

namespace {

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
        SetPropA(Window, kFontProperty, reinterpret_cast<HANDLE>(WParam));
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropA(Window, kFontProperty));
    case WM_NCDESTROY: RemovePropA(Window, kFontProperty); break;
    case WM_CLOSE:
        if (auto* form = dynamic_cast<TForm*>(NativeWindow::ControlOf(Window))) form->Close();
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        // Log-off or shut-down: the same orderly end as a termination request, settings included,
        // done before this returns, as the system may end the process then.
        if (WParam) {
            RequestTermination();
            if (auto* form = dynamic_cast<TForm*>(NativeWindow::ControlOf(Window))) form->Close();
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}

} // namespace

// The window must exist before the control part of the form is built around it.
std::unique_ptr<TForm::Window> TForm::NewWindow() { return std::make_unique<Window>(); }

TForm::TForm(TComponent* AOwner) : TForm(AOwner, NewWindow()) {}

TForm::TForm(TComponent* AOwner, std::unique_ptr<Window> AWindow)
    : TControl(AOwner, nullptr, AWindow->Handle), window_(std::move(AWindow))
{
    window_->CloseRequested = [this] { return CloseRequested(); };
}

TForm::~TForm()
{
    window_->CloseRequested = nullptr;
    while (!components_.empty()) components_.pop_back();
}

AnsiString TForm::Caption() const { return NativeWindow::Text(window_->Handle); }
void TForm::SetCaption(const AnsiString& Value) { SetWindowTextA(window_->Handle, Value.c_str()); }

int TForm::ClientWidth() const
{
    RECT rect{};
    GetClientRect(window_->Handle, &rect);
    return rect.right;
}

int TForm::ClientHeight() const
{
    RECT rect{};
    GetClientRect(window_->Handle, &rect);
    return rect.bottom;
}

bool TForm::Resizable() const { return (GetWindowLongPtrA(window_->Handle, GWL_STYLE) & WS_THICKFRAME) != 0; }
bool TForm::CanMaximize() const { return (GetWindowLongPtrA(window_->Handle, GWL_STYLE) & WS_MAXIMIZEBOX) != 0; }

void TForm::Show()
{
    ShowWindow(window_->Handle, SW_SHOW);
    UpdateWindow(window_->Handle);
    for (TControl* control : tabChain_) {
        if (control->CanFocus()) {
            control->SetFocus();
            break;
        }
    }
}

void TForm::Close()
{
    AssertMainThread();
    // While an earlier close's handler runs (its exception box open), that close decides.
    if (closing_) return;
    if (!window_->CloseRequested || window_->CloseRequested()) ShowWindow(window_->Handle, SW_HIDE);
}

bool TForm::CloseRequested()
{
    if (closing_) return false;
    closing_ = true;
    TCloseAction action = caHide;
    const bool handled = RunHandler([&] {
        if (OnClose) OnClose(this, action);
    });
    closing_ = false;
    if (!handled) return false;
    if (action == caNone) return false;
    if (auto* application = dynamic_cast<TApplication*>(Owner())) application->FormClosed(this);
    return true;
}

TControl* TForm::ActiveControl() const
{
    HWND focus = GetFocus();
    const auto found =
        std::find_if(controls_.begin(), controls_.end(), [focus](TControl* c) { return c->Handle() == focus; });
    return found == controls_.end() ? nullptr : *found;
}

TControl* TForm::FindNextControl(TControl* Current, bool GoForward) const
{
    const auto at = std::find(tabChain_.begin(), tabChain_.end(), Current);
    if (at == tabChain_.end() || tabChain_.size() < 2) return Current;
    const size_t n = tabChain_.size();
    size_t i = size_t(at - tabChain_.begin());
    for (size_t step = 1; step < n; ++step) {
        TControl* candidate = tabChain_[GoForward ? (i + step) % n : (i + n - step) % n];
        if (candidate->CanFocus()) return candidate;
    }
    return Current;
}

TComponent* TForm::FindComponent(std::string_view Name) const
{
    const auto found = names_.find(Name);
    return found == names_.end() ? nullptr : found->second;
}

void TForm::AddComponent(const char* Name, std::unique_ptr<TComponent> Component)
{
    names_[Name] = Component.get();
    Published_.BindField(Name, Component.get());
    if (auto* control = dynamic_cast<TControl*>(Component.get())) controls_.push_back(control);
    components_.push_back(std::move(Component));
}

void TForm::Load(const TFormDescription& D)
{
    HWND window = window_->Handle;
    // A single fixed border: a caption without a sizing frame.
    LONG_PTR style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (D.BorderStyle == bsSizeable) style |= WS_THICKFRAME;
    if (D.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (D.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if ((D.BorderIcons & biMaximize) && D.BorderStyle == bsSizeable) style |= WS_MAXIMIZEBOX;
    SetWindowLongPtrA(window, GWL_STYLE, style);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SetBounds(D.Left, D.Top, D.ClientWidth, D.ClientHeight);
    SetCaption(D.Caption);
    SetColor(D.Color);
    SetFont(D.Font);

    for (const TControlDescription& c : D.Controls) {
        TControl* parent = this;
        if (c.Parent != nullptr) {
            parent = dynamic_cast<TControl*>(FindComponent(c.Parent));
            if (parent == nullptr) throw Exception(AnsiString("Parent ") + c.Parent + " of " + c.Name + " not found");
        }
        std::unique_ptr<TControl> control;
        switch (c.Kind) {
        case TControlKind::Label: {
            auto label = std::make_unique<TLabel>(this, parent);
            label->SetCaption(c.Caption);
            control = std::move(label);
            break;
        }
        case TControlKind::Edit: {
            auto edit = std::make_unique<TEdit>(this, parent);
            edit->SetPasswordChar(c.PasswordChar);
            edit->SetText(c.TextSource != nullptr ? c.TextSource() : AnsiString(c.Caption));
            control = std::move(edit);
            break;
        }
        case TControlKind::Button: {
            auto button = std::make_unique<TButton>(this, parent);
            button->SetCaption(c.Caption);
            if (c.OnClick != nullptr) button->OnClick = Published_.MethodAddress<TNotifyEvent>(c.OnClick);
            control = std::move(button);
            break;
        }
        case TControlKind::GroupBox: {
            auto box = std::make_unique<TGroupBox>(this, parent);
            box->SetCaption(c.Caption);
            control = std::move(box);
            break;
        }
        case TControlKind::Memo: {
            auto memo = std::make_unique<TMemo>(this, parent);
            for (const AnsiString& line : c.Lines) memo->Lines().Add(line);
            if (c.OnKeyDown != nullptr) memo->OnKeyDown = Published_.MethodAddress<TKeyEvent>(c.OnKeyDown);
            control = std::move(memo);
            break;
        }
        case TControlKind::StatusBar: {
            auto bar = std::make_unique<TStatusBar>(this, parent);
            for (const int width : c.PanelWidths) bar->Panels().Add(width);
            control = std::move(bar);
            break;
        }
        }
        control->SetName(c.Name);
        if (c.Align == alBottom)
            control->SetBounds(0, parent->Height() - c.Height, parent->Width(), c.Height);
        else
            control->SetBounds(c.Left, c.Top, c.Width, c.Height);
        control->SetFont(c.Font ? *c.Font : parent->Font());
        if (c.Color) control->SetColor(*c.Color);
        control->SetHint(c.Hint, c.ShowHint);
        control->SetTabOrder(c.TabOrder);
        control->SetVisible(c.Visible);
        control->SetEnabled(c.Enabled);
        AddComponent(c.Name, std::move(control));
    }
    ApplyTabOrder();

    if (D.OnClose != nullptr) OnClose = Published_.MethodAddress<TCloseEvent>(D.OnClose);
    if (D.OnCreate != nullptr) OnCreate = Published_.MethodAddress<TNotifyEvent>(D.OnCreate);
    if (OnCreate) OnCreate(this);
}

void TForm::AppendTabChain(const TControl* Parent, std::vector<TControl*>& Chain) const
{
    std::vector<TControl*> children;
    for (TControl* control : controls_)
        if (control->Parent() == Parent && control->TabOrder() >= 0) children.push_back(control);
    std::stable_sort(children.begin(), children.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl* child : children) {
        // The dialog manager moves through siblings in their z-order: the tab order becomes it.
        SetWindowPos(child->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const bool container =
            std::any_of(controls_.begin(), controls_.end(), [child](TControl* c) { return c->Parent() == child; });
        if (container)
            AppendTabChain(child, Chain);
        else
            Chain.push_back(child);
    }
}

void TForm::ApplyTabOrder()
{
    tabChain_.clear();
    AppendTabChain(this, tabChain_);
}
