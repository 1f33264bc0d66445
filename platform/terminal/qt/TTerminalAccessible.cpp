#include "TTerminalAccessible.h"

#include <limits>

#include <QTextBoundaryFinder>

#include <algorithm>

#include "TLineStore.h"
#include "TTerminalView.h"

namespace {

// Text events come at most this often: a reader keeps up, and a flood costs few D-Bus messages.
constexpr qint64 kEventMs = 250;

void AppendCode(QString& Text, char32_t Code)
{
    if (QChar::requiresSurrogates(Code)) {
        Text.append(QChar(QChar::highSurrogate(Code)));
        Text.append(QChar(QChar::lowSurrogate(Code)));
    } else {
        Text.append(QChar(char16_t(Code)));
    }
}

// What the view paints for a control character, as a reader can say it.
char32_t ControlPicture(char32_t Code)
{
    if (Code < 0x20) return U'\u2400' + Code;
    if (Code == 0x7F) return U'\u2421';
    return U'\uFFFD';
}

void AppendLine(QString& Text, const TLineStore& Store, size_t Index, std::vector<TTerminalCell>& Cells)
{
    Store.RowCells({Index, 0, Store.Line(Index).size()}, std::numeric_limits<int>::max(), Cells);
    for (const TTerminalCell& cell : Cells) {
        switch (cell.Kind) {
        case TCellKind::Text: AppendCode(Text, cell.Code); break;
        case TCellKind::Control: AppendCode(Text, ControlPicture(cell.Code)); break;
        case TCellKind::Tab: AppendCode(Text, U'\t'); break;
        case TCellKind::Invalid: AppendCode(Text, U'\uFFFD'); break;
        case TCellKind::LoneMark:
            AppendCode(Text, U'\u25CC');
            AppendCode(Text, cell.Code);
            break;
        }
    }
}

int CommonPrefix(const QString& A, const QString& B)
{
    const qsizetype n = std::min(A.size(), B.size());
    qsizetype i = 0;
    while (i < n && A[i] == B[i]) ++i;
    // Never between the halves of a surrogate pair.
    if (i > 0 && i < n && A[i - 1].isHighSurrogate()) --i;
    return int(i);
}

} // namespace

TTerminalAccessible::TTerminalAccessible(TTerminalView* View) : QAccessibleWidget(View, QAccessible::Terminal)
{
    due_.setSingleShot(true);
    QObject::connect(&due_, &QTimer::timeout, &due_, [this] { Sync(); });
    // No events yet: the interface is being made for a query, and an event would query it again.
    Sync(false);
}

QAccessibleInterface* TTerminalAccessible::Factory(const QString& /*ClassName*/, QObject* Object)
{
    auto* view = dynamic_cast<TTerminalView*>(Object);
    return view != nullptr ? new TTerminalAccessible(view) : nullptr;
}

void TTerminalAccessible::StoreChanged(TTerminalView* View)
{
    if (!QAccessible::isActive()) return;
    if (auto* accessible = dynamic_cast<TTerminalAccessible*>(QAccessible::queryAccessibleInterface(View)))
        accessible->ScheduleSync();
}

TTerminalView* TTerminalAccessible::View() const { return static_cast<TTerminalView*>(widget()); }

void TTerminalAccessible::ScheduleSync()
{
    if (due_.isActive()) return;
    const qint64 since = sinceSync_.isValid() ? sinceSync_.elapsed() : kEventMs;
    due_.start(int(std::max<qint64>(0, kEventMs - since)));
}

void TTerminalAccessible::Sync(bool Announce) const
{
    sinceSync_.start();
    const TLineStore* store = View() != nullptr ? View()->Store() : nullptr;
    if (store == nullptr) {
        if (Announce && !text_.isEmpty()) {
            QAccessibleTextRemoveEvent removed(widget(), 0, text_);
            QAccessible::updateAccessibility(&removed);
        }
        text_.clear();
        lineStarts_.assign(1, 0);
        return;
    }
    if (lineStarts_.empty()) lineStarts_.assign(1, 0);
    // The oldest lines that went for the store's bound leave the mirror's front.
    const size_t dropped = store->Dropped() - std::min(store->Dropped(), firstLine_);
    firstLine_ = store->Dropped();
    if (dropped > 0) {
        // All of the mirror when even its last line has gone; that line may have grown since.
        const size_t gone = std::min(dropped, lineStarts_.size() - 1);
        const int chars = dropped >= lineStarts_.size() ? int(text_.size()) : lineStarts_[gone];
        if (dropped >= lineStarts_.size()) {
            lineStarts_.assign(1, 0);
        } else {
            lineStarts_.erase(lineStarts_.begin(), lineStarts_.begin() + qsizetype(gone));
            for (int& start : lineStarts_) start -= chars;
        }
        const QString gonePart = text_.left(chars);
        text_.remove(0, chars);
        if (Announce) {
            QAccessibleTextRemoveEvent removed(widget(), 0, gonePart);
            QAccessible::updateAccessibility(&removed);
        }
    }
    // Every line but the mirror's last is as it was; that one and the lines after it are read anew.
    const size_t last = lineStarts_.size() - 1;
    const int from = lineStarts_[last];
    QString tail;
    std::vector<int> starts;
    std::vector<TTerminalCell> cells;
    for (size_t line = last; line < store->Count(); ++line) {
        if (line > last) tail.append(QLatin1Char('\n'));
        starts.push_back(from + int(tail.size()));
        AppendLine(tail, *store, line, cells);
    }
    if (starts.empty()) starts.push_back(from);
    const QString oldTail = text_.mid(from);
    const int same = CommonPrefix(oldTail, tail);
    text_.truncate(from);
    text_.append(tail);
    lineStarts_.pop_back();
    lineStarts_.insert(lineStarts_.end(), starts.begin(), starts.end());
    if (!Announce) return;
    if (same < oldTail.size()) {
        QAccessibleTextRemoveEvent removed(widget(), from + same, oldTail.mid(same));
        QAccessible::updateAccessibility(&removed);
    }
    if (same < tail.size()) {
        QAccessibleTextInsertEvent inserted(widget(), from + same, tail.mid(same));
        QAccessible::updateAccessibility(&inserted);
    }
}

QAccessible::State TTerminalAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    // The view's focus policy is for typing, which only an enabled area takes.
    if (state.disabled) state.focusable = false;
    return state;
}

void* TTerminalAccessible::interface_cast(QAccessible::InterfaceType Type)
{
    if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(Type);
}

QString TTerminalAccessible::text(int StartOffset, int EndOffset) const
{
    Sync();
    if (EndOffset < 0 || EndOffset > text_.size()) EndOffset = int(text_.size());
    StartOffset = std::clamp(StartOffset, 0, EndOffset);
    return text_.mid(StartOffset, EndOffset - StartOffset);
}

int TTerminalAccessible::characterCount() const
{
    Sync();
    return int(text_.size());
}

size_t TTerminalAccessible::LineAt(int Offset) const
{
    const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), Offset);
    return size_t(std::max<qsizetype>(0, (next - lineStarts_.begin()) - 1));
}

int TTerminalAccessible::LineEnd(size_t Line) const
{
    return Line + 1 < lineStarts_.size() ? lineStarts_[Line + 1] : int(text_.size());
}

QString TTerminalAccessible::textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                          int* EndOffset) const
{
    Sync();
    const int size = int(text_.size());
    Offset = std::clamp(Offset, 0, size);
    int start = 0;
    int end = size;
    switch (Boundary) {
    case QAccessible::CharBoundary:
        start = std::min(Offset, size);
        end = std::min(start + (start < size && text_[start].isHighSurrogate() ? 2 : 1), size);
        break;
    case QAccessible::WordBoundary: {
        // Words never cross a line, so only the line is searched.
        const size_t line = LineAt(Offset);
        const int lineStart = lineStarts_[line];
        const QString lineText = text_.mid(lineStart, LineEnd(line) - lineStart);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, lineText);
        finder.setPosition(Offset - lineStart);
        const qsizetype before = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
        finder.setPosition(Offset - lineStart);
        const qsizetype after = finder.toNextBoundary();
        start = lineStart + int(std::max<qsizetype>(0, before));
        end = after < 0 ? lineStart + int(lineText.size()) : lineStart + int(after);
        break;
    }
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary: {
        // A kept line, its line feed included: the module's answer to one command.
        const size_t line = LineAt(Offset);
        start = lineStarts_[line];
        end = LineEnd(line);
        break;
    }
    case QAccessible::NoBoundary: break;
    }
    *StartOffset = start;
    *EndOffset = end;
    return text_.mid(start, end - start);
}

QString TTerminalAccessible::textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                              int* EndOffset) const
{
    int start = 0, end = 0;
    textAtOffset(Offset, Boundary, &start, &end);
    if (start <= 0 || Boundary == QAccessible::NoBoundary) {
        *StartOffset = *EndOffset = 0;
        return {};
    }
    return textAtOffset(start - 1, Boundary, StartOffset, EndOffset);
}

QString TTerminalAccessible::textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                                             int* EndOffset) const
{
    int start = 0, end = 0;
    textAtOffset(Offset, Boundary, &start, &end);
    if (end >= text_.size() || Boundary == QAccessible::NoBoundary) {
        *StartOffset = *EndOffset = int(text_.size());
        return {};
    }
    return textAtOffset(end, Boundary, StartOffset, EndOffset);
}

int TTerminalAccessible::cursorPosition() const { return characterCount(); }

void TTerminalAccessible::setCursorPosition(int /*Position*/) {}

void TTerminalAccessible::selection(int /*SelectionIndex*/, int* StartOffset, int* EndOffset) const
{
    *StartOffset = *EndOffset = 0;
}

int TTerminalAccessible::selectionCount() const { return 0; }

void TTerminalAccessible::addSelection(int /*StartOffset*/, int /*EndOffset*/) {}

void TTerminalAccessible::removeSelection(int /*SelectionIndex*/) {}

void TTerminalAccessible::setSelection(int /*SelectionIndex*/, int /*StartOffset*/, int /*EndOffset*/) {}

QRect TTerminalAccessible::characterRect(int /*Offset*/) const { return {}; }

int TTerminalAccessible::offsetAtPoint(const QPoint& /*Point*/) const { return -1; }

void TTerminalAccessible::scrollToSubstring(int /*StartIndex*/, int /*EndIndex*/) {}

QString TTerminalAccessible::attributes(int /*Offset*/, int* StartOffset, int* EndOffset) const
{
    *StartOffset = 0;
    *EndOffset = characterCount();
    return {};
}
