#include "TEdit.h"

#include <QLineEdit>

#include <limits>

#include "MainThread.h"
#include "TAccessibleFit.h"
#include "TextConversion.h"

namespace {
// Owned by the parent widget.
QLineEdit* NewEdit(TControl* Parent)
{
    auto* edit = new QLineEdit(Parent->Handle());
    // An edit box of the class library has no length limit of its own.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}
} // namespace

TEdit::TEdit(TComponent* AOwner, TControl* AParent, const TCreateParams& /*Params*/)
    : TControl(AOwner, AParent, NewEdit(AParent))
{
}

AnsiString TEdit::Text() const { return FromQString(static_cast<QLineEdit*>(Handle())->text()); }

void TEdit::SetText(const AnsiString& Value)
{
    AssertMainThread();
    static_cast<QLineEdit*>(Handle())->setText(ToQString(Value));
}

void TEdit::SetPasswordChar(char Value)
{
    AssertMainThread();
    passwordChar_ = Value;
    static_cast<QLineEdit*>(Handle())->setEchoMode(Value != 0 ? QLineEdit::Password : QLineEdit::Normal);
    TAccessibleFit::Changed(Handle());
}
