#include "TForm.h"

#include <QCloseEvent>
#include <QWidget>

#include <functional>

#include "MainThread.h"
#include "TextConversion.h"

namespace {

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

// The window must exist before the control part of the form is built around it. Qt makes the
// native window only when it is shown, with the settings of then.
std::unique_ptr<TForm::Window> TForm::NewWindow(const TFormDescription*) { return std::make_unique<Window>(); }

TForm::TForm(TComponent* AOwner) : TForm(AOwner, NewWindow(nullptr)) {}

TForm::TForm(TComponent* AOwner, const TFormDescription& Description) : TForm(AOwner, NewWindow(&Description)) {}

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

AnsiString TForm::Caption() const { return FromQString(window_->Widget.windowTitle()); }

void TForm::SetCaption(const AnsiString& Value)
{
    AssertMainThread();
    window_->Widget.setWindowTitle(ToQString(Value));
}

int TForm::ClientWidth() const { return window_->Widget.width(); }
int TForm::ClientHeight() const { return window_->Widget.height(); }

bool TForm::Resizable() const { return window_->Widget.minimumSize() != window_->Widget.maximumSize(); }

bool TForm::CanMaximize() const { return window_->Widget.windowFlags().testFlag(Qt::WindowMaximizeButtonHint); }

void TForm::ShowNative() { window_->Widget.show(); }

void TForm::CloseNative() { window_->Widget.close(); }

QWidget* TForm::NativeFocus() const { return window_->Widget.focusWidget(); }

void TForm::LinkTabChain()
{
    for (size_t i = 1; i < tabChain_.size(); ++i)
        QWidget::setTabOrder(tabChain_[i - 1]->Handle(), tabChain_[i]->Handle());
}

void TForm::ApplyWindowSettings(const TFormDescription& D)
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
}
