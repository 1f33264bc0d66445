/*
 * Backs the class library's button with a Qt push button: the caption is kept in the widget, and
 * its clicked signal reaches OnClick through RunHandler.
 */
#include "TButton.h"

#include <QPushButton>

#include "MainThread.h"
#include "TextConversion.h"

namespace {
// Owned by the parent widget.
QPushButton* NewButton(TControl* Parent) { return new QPushButton(Parent->Handle()); }
} // namespace

TButton::TButton(TComponent* AOwner, TControl* AParent, const TCreateParams& /*Params*/)
    : TControl(AOwner, AParent, NewButton(AParent))
{
    // Context() is the receiver, so Qt drops the connection when the control's context is
    // destroyed.
    QObject::connect(static_cast<QPushButton*>(Handle()), &QPushButton::clicked, Context(), [this] {
        RunHandler([this] {
            if (OnClick) OnClick(this);
        });
    });
}

AnsiString TButton::Caption() const { return FromQString(static_cast<QPushButton*>(Handle())->text()); }

void TButton::SetCaption(const AnsiString& Value)
{
    AssertMainThread();
    static_cast<QPushButton*>(Handle())->setText(ToQString(Value));
}

// Takes the same path as a mouse click; Qt ignores it on a disabled button.
void TButton::Click() { static_cast<QPushButton*>(Handle())->click(); }
