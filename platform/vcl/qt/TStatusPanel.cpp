#include "TStatusPanel.h"

#include <QLabel>

#include "MainThread.h"
#include "TextConversion.h"

TStatusPanel::TStatusPanel(QLabel* Label, int Width) : Label_(Label), Width_(Width) {}

AnsiString TStatusPanel::Text() const { return FromQString(Label_->text()); }

void TStatusPanel::SetText(const AnsiString& Value)
{
    AssertMainThread();
    Label_->setText(ToQString(Value));
}
