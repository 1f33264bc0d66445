/*
 * Presents a masked line edit to accessibility clients as text made of mask characters. Factory
 * makes the interface only for an edit whose echo mode is not Normal. Shown builds the masked text
 * afresh from the edit on each call, and the methods for text, offsets and geometry work from it,
 * so nothing needs updating as the user types. Cursor and selection calls go to the line edit
 * itself.
 */
#include "TPasswordAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

TPasswordAccessible::TPasswordAccessible(QLineEdit* Edit) : QAccessibleWidget(Edit, QAccessible::EditableText) {}

bool TPasswordAccessible::Masks(const QWidget& Widget)
{
    const auto* edit = qobject_cast<const QLineEdit*>(&Widget);
    return edit != nullptr && edit->echoMode() != QLineEdit::Normal;
}

QAccessibleInterface* TPasswordAccessible::Factory(const QString& /*ClassName*/, QObject* Object)
{
    auto* edit = qobject_cast<QLineEdit*>(Object);
    return edit != nullptr && Masks(*edit) ? new TPasswordAccessible(edit) : nullptr;
}

// The cast holds because the constructor takes nothing but a QLineEdit.
QLineEdit* TPasswordAccessible::Edit() const { return static_cast<QLineEdit*>(widget()); }

QString TPasswordAccessible::Shown() const
{
    const QLineEdit* edit = Edit();
    if (edit->echoMode() == QLineEdit::NoEcho) return {};
    const QChar mask(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    // One mask per QChar keeps offsets here equal to the line edit's own positions.
    return QString(edit->text().size(), mask);
}

QAccessible::State TPasswordAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.passwordEdit = true;
    state.editable = !Edit()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString TPasswordAccessible::text(QAccessible::Text Kind) const
{
    // A line edit's value is its text, so it is kept back here; the masked form is read through
    // the text interface.
    if (Kind == QAccessible::Value) return {};
    return QAccessibleWidget::text(Kind);
}

void* TPasswordAccessible::interface_cast(QAccessible::InterfaceType Type)
{
    // Clients find the text methods only through this cast. The pointer must be to the text base
    // itself, as void* loses the type and the two bases lie at different addresses.
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

QString TPasswordAccessible::text(int StartOffset, int EndOffset) const
{
    const QString shown = Shown();
    // A negative end means the end of the text. The end is settled first because it bounds the
    // start: with four characters, (2, -1) gives the last two, and (3, 1) becomes (1, 1), an empty
    // string.
    if (EndOffset < 0 || EndOffset > shown.size()) EndOffset = int(shown.size());
    StartOffset = std::clamp(StartOffset, 0, EndOffset);
    return shown.mid(StartOffset, EndOffset - StartOffset);
}

QString TPasswordAccessible::textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                          int* EndOffset) const
{
    // A mask shows no words: a character is one character, any larger piece the whole text.
    const int size = characterCount();
    // An offset at or past the end gives an empty piece: with size 4, offset 9 becomes 4, and a
    // character request answers 4 to 4.
    Offset = std::clamp(Offset, 0, size);
    int start = 0;
    int end = size;
    if (Boundary == QAccessible::CharBoundary) {
        start = Offset;
        end = std::min(Offset + 1, size);
    }
    *StartOffset = start;
    *EndOffset = end;
    return text(start, end);
}

QString TPasswordAccessible::textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                              int* EndOffset) const
{
    // With four characters, offset 4 or more gives the last one, 3 to 4. At offset 0, or for a
    // larger boundary, nothing comes before.
    if (Boundary == QAccessible::CharBoundary && Offset > 0)
        return textAtOffset(std::min(Offset, characterCount()) - 1, Boundary, StartOffset, EndOffset);
    *StartOffset = *EndOffset = 0;
    return {};
}

QString TPasswordAccessible::textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                             int* EndOffset) const
{
    // With four characters, offset 2 gives the one at 3, while offset 3 has none after it and both
    // ends are set to 4.
    if (Boundary == QAccessible::CharBoundary && Offset + 1 < characterCount())
        return textAtOffset(Offset + 1, Boundary, StartOffset, EndOffset);
    *StartOffset = *EndOffset = characterCount();
    return {};
}

int TPasswordAccessible::characterCount() const { return int(Shown().size()); }

// With NoEcho the count is 0, so the position is reported as 0 and does not give away the length.
int TPasswordAccessible::cursorPosition() const { return std::min(Edit()->cursorPosition(), characterCount()); }

void TPasswordAccessible::setCursorPosition(int Position) { Edit()->setCursorPosition(Position); }

void TPasswordAccessible::selection(int SelectionIndex, int* StartOffset, int* EndOffset) const
{
    *StartOffset = *EndOffset = 0;
    if (SelectionIndex != 0 || !Edit()->hasSelectedText()) return;
    *StartOffset = Edit()->selectionStart();
    *EndOffset = Edit()->selectionEnd();
}

int TPasswordAccessible::selectionCount() const { return Edit()->hasSelectedText() ? 1 : 0; }

// A line edit holds one selection, so adding one replaces what was selected.
void TPasswordAccessible::addSelection(int StartOffset, int EndOffset) { setSelection(0, StartOffset, EndOffset); }

void TPasswordAccessible::removeSelection(int SelectionIndex)
{
    if (SelectionIndex == 0) Edit()->deselect();
}

void TPasswordAccessible::setSelection(int SelectionIndex, int StartOffset, int EndOffset)
{
    // QLineEdit takes a start and a length, not an end: 2 to 5 becomes start 2, length 3.
    if (SelectionIndex == 0) Edit()->setSelection(StartOffset, EndOffset - StartOffset);
}

QRect TPasswordAccessible::characterRect(int Offset) const
{
    // About where the box shows it: the mask characters all have one width, after the frame and
    // margins; the box scrolls only once they overflow it.
    const QLineEdit* edit = Edit();
    const QString shown = Shown();
    // Also covers NoEcho, where no character is shown and so none has a place.
    if (Offset < 0 || Offset >= shown.size()) return {};
    const QFontMetrics metrics(edit->font());
    const int advance = metrics.horizontalAdvance(shown.at(Offset));
    const QRect contents = edit->contentsRect().marginsRemoved(edit->textMargins());
    constexpr int kFrameRoom = 2;
    const int top = contents.top() + (contents.height() - metrics.height()) / 2;
    // With contents at (0, 0) and 24 high, a font height of 16 and an advance of 8, offset 3 lands
    // at x 2 + 24 = 26, y 4.
    const QRect local(contents.left() + kFrameRoom + Offset * advance, top, advance, metrics.height());
    return QRect(edit->mapToGlobal(local.topLeft()), local.size());
}

int TPasswordAccessible::offsetAtPoint(const QPoint& Point) const
{
    QLineEdit* edit = Edit();
    const int offset = edit->cursorPositionAt(edit->mapFromGlobal(Point));
    // A cursor can stand after the last character, where there is no character to name, so that
    // position answers -1 too.
    return offset >= 0 && offset < characterCount() ? offset : -1;
}

void TPasswordAccessible::scrollToSubstring(int /*StartIndex*/, int /*EndIndex*/) {}

// Reports the whole text as a single run without attributes.
QString TPasswordAccessible::attributes(int /*Offset*/, int* StartOffset, int* EndOffset) const
{
    *StartOffset = 0;
    *EndOffset = characterCount();
    return {};
}
