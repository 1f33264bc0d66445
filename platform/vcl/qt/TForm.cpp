#include "TForm.h"

#include <QCloseEvent>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "TApplication.h"
#include "TButton.h"
#include "TEdit.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TStatusBar.h"
#include "TStatusPanels.h"

namespace {

QString FromLocal(const AnsiString& Text) { return QString::fromLocal8Bit(Text.data(), qsizetype(Text.size())); }

class FormWidget : public QWidget {
public:
    // Answers whether the window may close.
    std::function<bool()> CloseRequested;

protected:
    void closeEvent(QCloseEvent* Event) override { Event->setAccepted(!CloseRequested || CloseRequested()); }
};

} // namespace

struct TForm::Window {
    FormWidget Widget;
};

// The window must exist before the control part of the form is built around it.
std::unique_ptr<TForm::Window> TForm::NewWindow() { return std::make_unique<Window>(); }

TForm::TForm(TComponent* AOwner) : TForm(AOwner, NewWindow()) {}

TForm::TForm(TComponent* AOwner, std::unique_ptr<Window> AWindow)
    : TControl(AOwner, nullptr, &AWindow->Widget), window_(std::move(AWindow))
{
    window_->Widget.CloseRequested = [this] { return CloseRequested(); };
}

TForm::~TForm()
{
    window_->Widget.CloseRequested = nullptr;
    while (!components_.empty()) components_.pop_back();
}

AnsiString TForm::Caption() const { return window_->Widget.windowTitle().toLocal8Bit().toStdString(); }
void TForm::SetCaption(const AnsiString& Value) { window_->Widget.setWindowTitle(FromLocal(Value)); }
int TForm::ClientWidth() const { return window_->Widget.width(); }
int TForm::ClientHeight() const { return window_->Widget.height(); }

bool TForm::Resizable() const { return window_->Widget.minimumSize() != window_->Widget.maximumSize(); }

bool TForm::CanMaximize() const { return window_->Widget.windowFlags().testFlag(Qt::WindowMaximizeButtonHint); }

void TForm::Show()
{
    window_->Widget.show();
    for (TControl* control : tabChain_) {
        if (control->CanFocus()) {
            control->SetFocus();
            break;
        }
    }
}

void TForm::Close() { window_->Widget.close(); }

bool TForm::CloseRequested()
{
    TCloseAction action = caHide;
    if (!RunHandler([&] {
            if (OnClose) OnClose(this, action);
        }))
        return false;
    if (action == caNone) return false;
    if (auto* application = dynamic_cast<TApplication*>(Owner())) application->FormClosed(this);
    return true;
}

TControl* TForm::ActiveControl() const
{
    const QWidget* focus = window_->Widget.focusWidget();
    const auto found =
        std::find_if(controls_.begin(), controls_.end(), [focus](TControl* c) { return c->Handle() == focus; });
    return found == controls_.end() ? nullptr : *found;
}

TControl* TForm::FindNextControl(TControl* Current, bool GoForward) const
{
    QWidget* const start = Current->Handle();
    for (QWidget* widget = start;;) {
        widget = GoForward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (widget == start) return Current;
        const auto found =
            std::find_if(controls_.begin(), controls_.end(), [widget](TControl* c) { return c->Handle() == widget; });
        if (found != controls_.end() && (*found)->CanFocus()) return *found;
    }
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
    QWidget& widget = window_->Widget;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (D.BorderIcons & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (D.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if ((D.BorderIcons & biMaximize) && D.BorderStyle == bsSizeable) flags |= Qt::WindowMaximizeButtonHint;
    widget.setWindowFlags(flags);
    if (D.BorderStyle == bsSingle)
        widget.setFixedSize(D.ClientWidth, D.ClientHeight);
    else
        widget.resize(D.ClientWidth, D.ClientHeight);
    widget.move(D.Left, D.Top);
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
        const bool container = std::any_of(controls_.begin(), controls_.end(),
                                           [child](TControl* c) { return c->Parent() == child; });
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
    for (size_t i = 1; i < tabChain_.size(); ++i) QWidget::setTabOrder(tabChain_[i - 1]->Handle(), tabChain_[i]->Handle());
}
