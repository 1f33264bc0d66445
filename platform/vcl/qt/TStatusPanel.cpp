#include "TStatusPanel.h"

#include <QLabel>

TStatusPanel::TStatusPanel(QLabel* Label, int Width) : Label_(Label), Width_(Width) {}

AnsiString TStatusPanel::Text() const { return Label_->text().toLocal8Bit().toStdString(); }

void TStatusPanel::SetText(const AnsiString& Value)
{
    Label_->setText(QString::fromLocal8Bit(Value.data(), qsizetype(Value.size())));
}
