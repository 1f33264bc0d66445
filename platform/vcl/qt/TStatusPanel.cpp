/*
 * Keeps a status panel's text only in its label, converting between 8-bit and UTF-16 on each
 * access.
 */
#include "TStatusPanel.h"

#include <QLabel>

#include "MainThread.h"
#include "TextConversion.h"

TStatusPanel::TStatusPanel(QLabel* Label, int Width) : label_(Label), width_(Width) {}

AnsiString TStatusPanel::Text() const { return FromQString(label_->text()); }

void TStatusPanel::SetText(const AnsiString& Value)
{
    AssertMainThread();
    label_->setText(ToQString(Value));
}
