#include "TGroupBox.h"

#include <QGroupBox>

namespace {

// The caption sits on the frame's top line, which runs half a text line down, as on Windows;
// children are placed from the box's top left corner.
constexpr const char* kFrameStyle =
    "QGroupBox { border: 1px solid palette(mid); margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px; padding: 0px 2px; }";

// Owned by the parent widget.
QGroupBox* NewGroupBox(TControl* Parent)
{
    auto* box = new QGroupBox(Parent->Handle());
    box->setStyleSheet(kFrameStyle);
    return box;
}

} // namespace

TGroupBox::TGroupBox(TComponent* AOwner, TControl* AParent) : TControl(AOwner, AParent, NewGroupBox(AParent)) {}

AnsiString TGroupBox::Caption() const
{
    return static_cast<QGroupBox*>(Handle())->title().toLocal8Bit().toStdString();
}

void TGroupBox::SetCaption(const AnsiString& Value)
{
    static_cast<QGroupBox*>(Handle())->setTitle(QString::fromLocal8Bit(Value.data(), qsizetype(Value.size())));
}
