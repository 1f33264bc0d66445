/*
 * Builds a window's controls from a form description and decides about its focus and closing. Load
 * creates the controls in the description's order, gives each its common settings, then derives
 * the tab chain and binds the form's events. components_ owns the controls, while controls_,
 * names_ and tabChain_ hold plain pointers to them. Show and FindNextControl walk the tab chain to
 * place the focus, and CloseRequested lets OnClose decide whether the window may go.
 */
#include "TForm.h"

#include <algorithm>

#include "MainThread.h"
#include "TApplication.h"
#include "TButton.h"
#include "TEdit.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStatusPanels.h"
#include "TerminationRequest.h"

// NewWindow gets a reference to a form whose bases are not constructed yet, so it may keep the
// reference but not use the form. The controls come only with Load.
TForm::TForm(TComponent* AOwner) : TForm(AOwner, NewWindow(*this, nullptr)) {}

TForm::TForm(TComponent* AOwner, const TFormDescription& Description) : TForm(AOwner, NewWindow(*this, &Description)) {}

// A form made by an application is owned by it and reports its closing to it.
TForm::TForm(TComponent* AOwner, WindowPtr AWindow)
    : TControl(AOwner, nullptr, WindowHandle(*AWindow)), window_(std::move(AWindow)),
      application_(dynamic_cast<TApplication*>(AOwner))
{
}

TForm::~TForm()
{
    // Set first, so that a close asked for during destruction is granted without running OnClose.
    // The components then go newest first, which takes children before their parents.
    destroying_ = true;
    while (!components_.empty()) components_.pop_back();
}

void TForm::Show()
{
    AssertMainThread();
    ShowNative();
    for (TControl* control : tabChain_) {
        if (control->CanFocus()) {
            control->SetFocus();
            break;
        }
    }
}

namespace {

struct TBounds {
    int Left, Top, Width, Height;
};

// Where the description puts a control in its parent's area; one aligned to the bottom takes
// the parent's width.
TBounds DesignBounds(const TControlDescription& C, const TControl& Parent)
{
    // Left, Top and Width of the description are ignored here. In a parent 300 high, a control 19
    // high gets the top 281.
    if (C.Align == alBottom) return {0, Parent.Height() - C.Height, Parent.Width(), C.Height};
    return {C.Left, C.Top, C.Width, C.Height};
}

TCreateParams ParamsOf(const TControlDescription& C, const TControl& Parent, const AnsiString& Caption)
{
    const TBounds b = DesignBounds(C, Parent);
    return {.Caption = Caption, .Left = b.Left, .Top = b.Top, .Width = b.Width, .Height = b.Height};
}

// While an earlier close's handler runs (its exception box open), that close decides; a
// termination request does not wait for the box where nothing is destroyed behind it.
bool EarlierCloseDecides() { return !(TApplication::ClosesUnderOpenBoxes() && TerminationRequest::Requested()); }

} // namespace

void TForm::Close()
{
    AssertMainThread();
    if (closing_ && EarlierCloseDecides()) return;
    CloseNative();
}

// True lets the window go. The action starts as caHide, so a form without a handler closes; a
// handler keeps the window by setting caNone or by letting an exception out, which RunHandler has
// already passed on.
bool TForm::CloseRequested()
{
    if (destroying_) return true;
    if (closing_ && EarlierCloseDecides()) return false;
    const bool earlier = closing_;
    closing_ = true;
    TCloseAction action = caHide;
    const bool handled = RunHandler([&] {
        if (OnClose) OnClose(this, action);
    });
    // Back to the former value, not to false: when a termination request gets through while an
    // earlier OnClose still runs, that outer call must stay guarded after this one returns.
    closing_ = earlier;
    if (!handled) return false;
    if (action == caNone) return false;
    if (application_ != nullptr) application_->FormClosed(this);
    return true;
}

TControl* TForm::ActiveControl() const
{
    const TNativeControl* focus = NativeFocus();
    // HandleAllocated comes first because Handle would make a widget that does not exist yet,
    // merely to compare it.
    const auto found = std::find_if(controls_.begin(), controls_.end(),
                                    [focus](TControl* c) { return c->HandleAllocated() && c->Handle() == focus; });
    return found == controls_.end() ? nullptr : *found;
}

// Goes round the chain once, wrapping at the ends, and gives Current back when it is not in the
// chain or no other control can take the focus. Adding n before subtracting keeps the unsigned
// index from passing below zero: with n = 4 and i = 0, the first step back gives (0 + 4 - 1) % 4 =
// 3.
TControl* TForm::FindNextControl(TControl* Current, bool GoForward) const
{
    const auto at = std::find(tabChain_.begin(), tabChain_.end(), Current);
    if (at == tabChain_.end() || tabChain_.size() < 2) return Current;
    const size_t n = tabChain_.size();
    const auto i = size_t(at - tabChain_.begin());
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
    published_.BindField(Name, Component.get());
    components_.push_back(std::move(Component));
}

void TForm::Load(const TFormDescription& D)
{
    AssertMainThread();
    ApplyWindowSettings(D);
    // A parent must stand before its children in the description, since ParentOf finds only
    // controls already made and throws otherwise.
    for (const TControlDescription& c : D.Controls) {
        TControl& parent = ParentOf(c);
        std::unique_ptr<TControl> control = CreateControl(c, parent);
        ApplyCommonProperties(*control, c, parent);
        controls_.push_back(control.get());
        AddComponent(c.Name, std::move(control));
    }
    ApplyTabOrder();
    BindFormEvents(D);
    // Last, so that the handler finds the controls and the tab chain in place. It does not go
    // through RunHandler, so an exception from it leaves Load.
    if (OnCreate) OnCreate(this);
}

TControl& TForm::ParentOf(const TControlDescription& C)
{
    if (C.Parent == nullptr) return *this;
    const auto parent = std::find(controls_.begin(), controls_.end(), FindComponent(C.Parent));
    if (parent == controls_.end()) throw Exception(AnsiString("Parent ") + C.Parent + " of " + C.Name + " not found");
    return **parent;
}

std::unique_ptr<TControl> TForm::CreateControl(const TControlDescription& C, TControl& Parent)
{
    if (C.OnClick != nullptr && C.Kind != TControlKind::Button)
        throw Exception(AnsiString("OnClick of ") + C.Name + " on a control without one");
    if (C.OnKeyDown != nullptr && C.Kind != TControlKind::Memo)
        throw Exception(AnsiString("OnKeyDown of ") + C.Name + " on a control without one");
    switch (C.Kind) {
    case TControlKind::Label: return CreateLabel(C, Parent);
    case TControlKind::Edit: return CreateEdit(C, Parent);
    case TControlKind::Button: return CreateButton(C, Parent);
    case TControlKind::GroupBox: return CreateGroupBox(C, Parent);
    case TControlKind::Memo: return CreateMemo(C, Parent);
    case TControlKind::StatusBar: return CreateStatusBar(C, Parent);
    }
    throw Exception(AnsiString("Unknown kind of control ") + C.Name);
}

std::unique_ptr<TControl> TForm::CreateLabel(const TControlDescription& C, TControl& Parent)
{
    auto label = std::make_unique<TLabel>(this, &Parent, ParamsOf(C, Parent, C.Caption));
    label->SetCaption(C.Caption);
    return label;
}

std::unique_ptr<TControl> TForm::CreateEdit(const TControlDescription& C, TControl& Parent)
{
    // TextSource wins over Caption and is called once; its result serves both the window's
    // creation and SetText.
    const AnsiString text = C.TextSource != nullptr ? C.TextSource() : AnsiString(C.Caption);
    auto edit = std::make_unique<TEdit>(this, &Parent, ParamsOf(C, Parent, text));
    edit->SetPasswordChar(C.PasswordChar);
    edit->SetText(text);
    return edit;
}

std::unique_ptr<TControl> TForm::CreateButton(const TControlDescription& C, TControl& Parent)
{
    auto button = std::make_unique<TButton>(this, &Parent, ParamsOf(C, Parent, C.Caption));
    button->SetCaption(C.Caption);
    if (C.OnClick != nullptr) button->OnClick = published_.MethodAddress<TNotifyEvent>(C.OnClick);
    return button;
}

std::unique_ptr<TControl> TForm::CreateGroupBox(const TControlDescription& C, TControl& Parent)
{
    auto box = std::make_unique<TGroupBox>(this, &Parent, ParamsOf(C, Parent, C.Caption));
    box->SetCaption(C.Caption);
    return box;
}

std::unique_ptr<TControl> TForm::CreateMemo(const TControlDescription& C, TControl& Parent)
{
    auto memo = std::make_unique<TMemo>(this, &Parent);
    for (const AnsiString& line : C.Lines) memo->Lines().Add(line);
    if (C.OnKeyDown != nullptr) memo->OnKeyDown = published_.MethodAddress<TKeyEvent>(C.OnKeyDown);
    return memo;
}

std::unique_ptr<TControl> TForm::CreateStatusBar(const TControlDescription& C, TControl& Parent)
{
    auto bar = std::make_unique<TStatusBar>(this, &Parent);
    for (const int width : C.PanelWidths) bar->Panels().Add(width);
    return bar;
}

void TForm::ApplyCommonProperties(TControl& Control, const TControlDescription& C, TControl& Parent)
{
    Control.SetName(C.Name);
    const TBounds b = DesignBounds(C, Parent);
    Control.SetBounds(b.Left, b.Top, b.Width, b.Height);
    // Without a font of its own the control takes the one its parent has now. The parent was made
    // earlier, so a group box's font is already set when its children ask.
    Control.SetFont(C.Font ? *C.Font : Parent.Font());
    if (C.Color) Control.SetColor(*C.Color);
    Control.SetHint(C.Hint, C.ShowHint);
    Control.SetAccessibleName(C.AccessibleName);
    Control.SetTabOrder(C.TabOrder);
    Control.SetVisible(C.Visible);
    Control.SetEnabled(C.Enabled);
}

void TForm::BindFormEvents(const TFormDescription& D)
{
    if (D.OnClose != nullptr) OnClose = published_.MethodAddress<TCloseEvent>(D.OnClose);
    if (D.OnCreate != nullptr) OnCreate = published_.MethodAddress<TNotifyEvent>(D.OnCreate);
}

// Appends depth first: a control with children is not a stop itself, its children take its place.
// An edit at 0, a box at 1 holding two edits and a button at 2 give edit, both inner edits,
// button. A container with a negative TabOrder drops out with everything inside it. The stable
// sort leaves equal TabOrder values in the description's order.
void TForm::AppendTabChain(const TControl* Parent, std::vector<TControl*>& Chain) const
{
    std::vector<TControl*> children;
    for (TControl* control : controls_)
        if (control->Parent() == Parent && control->TabOrder() >= 0) children.push_back(control);
    std::stable_sort(children.begin(), children.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl* child : children) {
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
    LinkTabChain();
}
