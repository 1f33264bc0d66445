/*
 * Implements the form's window on a plain Qt widget held in TForm::Window. Closing by the user or
 * by CloseNative arrives at closeEvent, which asks the form's CloseRequested for the answer.
 * ApplyWindowSettings turns a form description into window flags, size, position, caption, colour
 * and font, and the remaining methods read or drive the same widget.
 */
#include "TForm.h"

#include <QCloseEvent>
#include <QWidget>

#include <functional>
#include <memory>

#include "MainThread.h"
#include "TextConversion.h"

namespace {

class FormWidget : public QWidget {
public:
    // Answers whether the window may close.
    std::function<bool()> CloseRequested;

protected:
    // An event that is not accepted leaves the window open. CloseRequested must be set by then, as
    // calling an empty std::function throws.
    void closeEvent(QCloseEvent* Event) override { Event->setAccepted(CloseRequested()); }
};

} // namespace

struct TForm::Window {
    explicit Window(TForm& Form)
    {
        Widget.CloseRequested = [&Form] { return Form.CloseRequested(); };
    }

    FormWidget Widget;
};

// Qt makes the native window only when it is shown, with the settings of then.
TForm::WindowPtr TForm::NewWindow(TForm& Form, const TFormDescription*)
{
    // The release hands the window over to WindowPtr, which frees it through WindowDeleter.
    return WindowPtr(std::make_unique<Window>(Form).release());
}

QWidget* TForm::WindowHandle(Window& W) { return &W.Widget; }

void TForm::WindowDeleter::operator()(Window* W) const { std::default_delete<Window>()(W); }

AnsiString TForm::Caption() const { return FromQString(window_->Widget.windowTitle()); }

void TForm::SetCaption(const AnsiString& Value)
{
    AssertMainThread();
    window_->Widget.setWindowTitle(ToQString(Value));
}

int TForm::ClientWidth() const { return window_->Widget.width(); }
int TForm::ClientHeight() const { return window_->Widget.height(); }

// A fixed size sets minimum and maximum alike, so a bsSingle form answers false here.
bool TForm::Resizable() const { return window_->Widget.minimumSize() != window_->Widget.maximumSize(); }

bool TForm::CanMaximize() const { return window_->Widget.windowFlags().testFlag(Qt::WindowMaximizeButtonHint); }

void TForm::ShowNative() { window_->Widget.show(); }

void TForm::CloseNative() { window_->Widget.close(); }

QWidget* TForm::NativeFocus() const { return window_->Widget.focusWidget(); }

void TForm::LinkTabChain()
{
    // Links neighbours front to back: a, b, c gives a to b, then b to c. A chain of none or one
    // links nothing.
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
    // Qt hides a visible widget when its flags change, so these belong before ShowNative.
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
