/*
 * Backs the label with a QLabel that is resized to its text whenever the caption is set.
 */
#include "TLabel.h"

#include <QLabel>

#include "MainThread.h"
#include "TextConversion.h"

namespace {
// Owned by the parent widget.
QLabel* NewLabel(TControl* Parent)
{
    auto* label = new QLabel(Parent->Handle());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Markup in a caption is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    // Without this the label would not paint the background colour that SetColor puts in its
    // palette.
    label->setAutoFillBackground(true);
    return label;
}
} // namespace

TLabel::TLabel(TComponent* AOwner, TControl* AParent, const TCreateParams& /*Params*/)
    : TControl(AOwner, AParent, NewLabel(AParent))
{
}

AnsiString TLabel::Caption() const { return FromQString(static_cast<QLabel*>(Handle())->text()); }

void TLabel::SetCaption(const AnsiString& Value)
{
    AssertMainThread();
    static_cast<QLabel*>(Handle())->setText(ToQString(Value));
    // Must follow setText, since the size is measured from the label's current text.
    AdjustSize();
}

void TLabel::AdjustSize()
{
    auto* label = static_cast<QLabel*>(Handle());
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}
