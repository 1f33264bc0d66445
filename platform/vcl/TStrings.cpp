#include "TStrings.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "TextConversion.h"

namespace {

// The text view would break a line at a lone CR or LF; these marks keep it on one line.
constexpr char16_t kCarriageReturnMark = u'\u240D';
constexpr char16_t kLineFeedMark = u'\u240A';

QString ToDisplay(const AnsiString& S)
{
    QString text = ToQString(S);
    text.replace(QChar(u'\r'), QChar(kCarriageReturnMark));
    text.replace(QChar(u'\n'), QChar(kLineFeedMark));
    return text;
}

AnsiString FromDisplay(QString Text)
{
    Text.replace(QChar(kCarriageReturnMark), QChar(u'\r'));
    Text.replace(QChar(kLineFeedMark), QChar(u'\n'));
    return FromQString(Text);
}

} // namespace

int TStrings::Count() const
{
    const QTextDocument* document = Editor_->document();
    const int blocks = document->blockCount();
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

AnsiString TStrings::Strings(int Index) const
{
    const QTextBlock block = Editor_->document()->findBlockByNumber(Index);
    return block.isValid() ? FromDisplay(block.text()) : AnsiString();
}

void TStrings::Add(const AnsiString& S)
{
    QTextCursor cursor(Editor_->document());
    cursor.movePosition(QTextCursor::End);
    // As the edit control does it: into the final empty line, followed by a line break; after a
    // last line that has text, behind a line break.
    if (cursor.block().length() <= 1) {
        cursor.insertText(ToDisplay(S));
        cursor.insertBlock();
    } else {
        cursor.insertBlock();
        cursor.insertText(ToDisplay(S));
    }
    Editor_->setTextCursor(cursor);
    Editor_->ensureCursorVisible();
}
