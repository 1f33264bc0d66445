#include "TGroupBox.h"

#include <QGroupBox>
#include <QPainter>

#include "MainThread.h"
#include "TextConversion.h"

namespace {

// The caption sits on the frame's top line, which runs half a text line down, as on Windows;
// children are placed from the box's top left corner. Drawn here rather than through a style
// sheet, which would restyle every child and slow the window's creation.
class FramedGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int lineY = metrics.height() / 2;
        const QPalette& colours = palette();
        painter.setPen(colours.color(QPalette::Mid));
        painter.drawRect(QRect(0, lineY, width() - 1, height() - lineY - 1));
        const QString caption = title();
        if (caption.isEmpty()) return;
        const QRect captionRect(7, 0, metrics.horizontalAdvance(caption) + 4, metrics.height());
        painter.fillRect(captionRect, colours.color(QPalette::Window));
        painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(captionRect, Qt::AlignCenter, caption);
    }
};

// Owned by the parent widget.
QGroupBox* NewGroupBox(TControl* Parent) { return new FramedGroupBox(Parent->Handle()); }

} // namespace

TGroupBox::TGroupBox(TComponent* AOwner, TControl* AParent, const TCreateParams& /*Params*/)
    : TControl(AOwner, AParent, NewGroupBox(AParent))
{
}

AnsiString TGroupBox::Caption() const { return FromQString(static_cast<QGroupBox*>(Handle())->title()); }

void TGroupBox::SetCaption(const AnsiString& Value)
{
    AssertMainThread();
    static_cast<QGroupBox*>(Handle())->setTitle(ToQString(Value));
}
