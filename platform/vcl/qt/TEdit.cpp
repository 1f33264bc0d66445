#include "TEdit.h"

#include <QLineEdit>

#include <limits>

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

TEdit::TEdit(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent, NewEdit(AParent)) {}

AnsiString TEdit::Text() const { return static_cast<QLineEdit*>(Handle())->text().toLocal8Bit().toStdString(); }

void TEdit::SetText(const AnsiString& Value)
{
    static_cast<QLineEdit*>(Handle())->setText(QString::fromLocal8Bit(Value.data(), qsizetype(Value.size())));
}

void TEdit::SetPasswordChar(char Value)
{
    PasswordChar_ = Value;
    static_cast<QLineEdit*>(Handle())->setEchoMode(Value != 0 ? QLineEdit::Password : QLineEdit::Normal);
}
