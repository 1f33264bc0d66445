#include "TButton.h"

#include <QPushButton>

namespace {
// Owned by the parent widget.
QPushButton* NewButton(TControl* Parent) { return new QPushButton(Parent->Handle()); }
} // namespace

TButton::TButton(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent, NewButton(AParent))
{
    QObject::connect(static_cast<QPushButton*>(Handle()), &QPushButton::clicked, Context(), [this] {
        RunHandler([this] {
            if (OnClick) OnClick(this);
        });
    });
}

AnsiString TButton::Caption() const
{
    return static_cast<QPushButton*>(Handle())->text().toLocal8Bit().toStdString();
}

void TButton::SetCaption(const AnsiString& Value)
{
    static_cast<QPushButton*>(Handle())->setText(QString::fromLocal8Bit(Value.data(), qsizetype(Value.size())));
}

void TButton::Click() { static_cast<QPushButton*>(Handle())->click(); }
