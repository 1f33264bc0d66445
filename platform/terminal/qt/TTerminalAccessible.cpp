#include "TTerminalAccessible.h"

#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

#include "TLineStore.h"
#include "TReaderText.h"
#include "TTerminalNotice.h"
#include "TTerminalView.h"

namespace {

// Text events come at most this often: a reader keeps up, and a flood costs few D-Bus messages.
constexpr qint64 kEventMs = 250;

QString ToQString(const std::u16string& Text)
{
    return QString(reinterpret_cast<const QChar*>(Text.data()), qsizetype(Text.size()));
}

// What the notice says of a flood: its newest lines, as many as a reader says in a breath.
constexpr int kNoticeLines = 3;
constexpr qsizetype kNoticeUnits = 400;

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

TTerminalAccessible::TTerminalAccessible(TTerminalView* View)
    : QAccessibleWidget(View, QAccessible::Terminal), noticeHolder_(new QObject(View)),
      notice_(new TTerminalNotice(noticeHolder_, View))
{
    // The toolkit's cache owns the notice from here, until its holder goes with the view.
    QAccessible::registerAccessibleInterface(notice_);
    due_.setSingleShot(true);
    QObject::connect(&due_, &QTimer::timeout, &due_, [this] {
        Sync();
        Notify();
    });
    // No events yet: the interface is being made for a query, and an event would query it again.
    Sync(false);
}

TTerminalAccessible::~TTerminalAccessible()
{
    // Made anew with the next interface; while the view is being destroyed it goes with it.
    if (QPointer<QObject> holder = noticeHolder_; holder) holder->deleteLater();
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

void TTerminalAccessible::DropFront(size_t Lines, bool Announce) const
{
    const int chars = Lines >= lineStarts_.size() ? int(text_.size()) : lineStarts_[Lines];
    if (Lines >= lineStarts_.size()) {
        lineStarts_.assign(1, 0);
    } else {
        lineStarts_.erase(lineStarts_.begin(), lineStarts_.begin() + qsizetype(Lines));
        for (int& start : lineStarts_) start -= chars;
    }
    const QString gonePart = text_.left(chars);
    text_.remove(0, chars);
    if (Announce && !gonePart.isEmpty()) {
        QAccessibleTextRemoveEvent removed(widget(), 0, gonePart);
        QAccessible::updateAccessibility(&removed);
    }
}

void TTerminalAccessible::Sync(bool Announce) const
{
    sinceSync_.start();
    const TLineStore* store = View() != nullptr ? View()->Store() : nullptr;
    if (lineStarts_.empty()) lineStarts_.assign(1, 0);
    if (store == nullptr) {
        DropFront(lineStarts_.size(), Announce);
        firstLine_ = 0;
        return;
    }
    // The oldest lines that went for the store's bound leave the mirror's front; all of it when
    // even its last line has gone (that line may have grown since).
    if (store->Dropped() > firstLine_) {
        const size_t dropped = store->Dropped() - firstLine_;
        DropFront(dropped, Announce);
        firstLine_ = dropped >= lineStarts_.size() ? store->Dropped() : firstLine_ + dropped;
    }
    // Every line but the mirror's last is as it was; that one and the lines after it are read anew.
    const size_t last = lineStarts_.size() - 1;
    const size_t lastInStore = firstLine_ + last - store->Dropped();
    const int from = lineStarts_[last];
    std::u16string tail16;
    std::vector<int> starts;
    std::vector<TTerminalCell> cells;
    for (size_t line = lastInStore; line < store->Count(); ++line) {
        if (line > lastInStore) tail16.push_back(u'\n');
        starts.push_back(from + int(tail16.size()));
        TReaderText::AppendLine(tail16, *store, line, cells);
    }
    if (starts.empty()) starts.push_back(from);
    const QString tail = ToQString(tail16);
    const QString oldTail = text_.mid(from);
    const int same = CommonPrefix(oldTail, tail);
    text_.truncate(from);
    text_.append(tail);
    lineStarts_.pop_back();
    lineStarts_.insert(lineStarts_.end(), starts.begin(), starts.end());
    if (Announce) {
        if (same < oldTail.size()) {
            QAccessibleTextRemoveEvent removed(widget(), from + same, oldTail.mid(same));
            QAccessible::updateAccessibility(&removed);
        }
        if (same < tail.size()) {
            QAccessibleTextInsertEvent inserted(widget(), from + same, tail.mid(same));
            QAccessible::updateAccessibility(&inserted);
        }
    }
    // The oldest lines beyond the bound go; the last line stays whole.
    if (text_.size() > qsizetype(TReaderText::kMaxUnits) && lineStarts_.size() > 1) {
        const int keepFrom = int(text_.size() - qsizetype(TReaderText::kMaxUnits));
        const auto first = std::lower_bound(lineStarts_.begin(), lineStarts_.end() - 1, keepFrom);
        const auto lines = size_t(first - lineStarts_.begin());
        DropFront(lines, Announce);
        firstLine_ += lines;
    }
    if (Announce && same < tail.size()) {
        // Said when the events are due, however often a reader asks in between.
        unsaid_ += tail.mid(same);
        if (unsaid_.size() > 2 * kNoticeUnits) unsaid_.remove(0, unsaid_.size() - 2 * kNoticeUnits);
    }
}

void TTerminalAccessible::Notify()
{
    // A line feed that ends the text ends a line that is already said.
    QString newest = unsaid_;
    unsaid_.clear();
    while (newest.endsWith(QLatin1Char('\n'))) newest.chop(1);
    qsizetype start = newest.size();
    for (int line = 0; line < kNoticeLines && start > 0; ++line)
        start = newest.lastIndexOf(QLatin1Char('\n'), start - 1);
    newest = newest.mid(start + 1);
    if (newest.size() > kNoticeUnits) newest = newest.right(kNoticeUnits);
    if (newest.trimmed().isEmpty()) return;
    newest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    notice_->Announce(newest);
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

int TTerminalAccessible::childCount() const { return 1; }

QAccessibleInterface* TTerminalAccessible::child(int Index) const { return Index == 0 ? notice_ : nullptr; }

int TTerminalAccessible::indexOfChild(const QAccessibleInterface* Child) const { return Child == notice_ ? 0 : -1; }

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

QRect TTerminalAccessible::CellAt(int Offset) const
{
    const TLineStore* store = View() != nullptr ? View()->Store() : nullptr;
    if (store == nullptr || Offset < 0 || Offset >= text_.size()) return {};
    const size_t line = LineAt(Offset);
    if (firstLine_ + line < store->Dropped()) return {};
    const size_t inStore = firstLine_ + line - store->Dropped();
    const auto unit = size_t(Offset - lineStarts_[line]);
    const TTerminalLayout layout = View()->Layout();
    const std::vector<TTerminalRow>& rows = layout.ShownRows();
    const auto first = std::find_if(rows.begin(), rows.end(), [&](const TTerminalRow& R) { return R.Line == inStore; });
    if (first == rows.end()) return {};
    // The units of the line before its first row shown, then cell by cell along its rows.
    std::vector<TTerminalCell> cells;
    store->RowCells({inStore, 0, first->Begin}, std::numeric_limits<int>::max(), cells);
    size_t units = 0;
    for (const TTerminalCell& cell : cells) units += TReaderText::Units(cell);
    if (unit < units) return {};
    QRect found;
    for (auto row = first; row != rows.end() && row->Line == inStore; ++row) {
        store->RowCells(*row, layout.Columns(), cells);
        int column = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            const TTerminalCell& cell = cells[c];
            // A row that goes on with a tab's blanks begins with that tab, counted on its first row.
            const bool counted = c == 0 && row != first && row->Skip > 0 && cell.Kind == TCellKind::Tab;
            const size_t next = units + (counted ? 0 : TReaderText::Units(cell));
            if (unit < next) {
                // A character of zero width shows with the cell before it.
                const int at = cell.Width == 0 ? std::max(0, column - 1) : column;
                const TPixelRect box = layout.CellRect(at, int(row - rows.begin()), std::max<int>(1, cell.Width));
                return {box.Left, box.Top, box.Width(), box.Height()};
            }
            units = next;
            column += cell.Width;
        }
        // The line feed after the line's last cell.
        const TPixelRect box = layout.CellRect(column, int(row - rows.begin()));
        found = QRect(box.Left, box.Top, 0, box.Height());
    }
    return found;
}

QRect TTerminalAccessible::characterRect(int Offset) const
{
    Sync();
    const QRect cell = CellAt(Offset);
    return cell.isNull() ? QRect() : QRect(View()->mapToGlobal(cell.topLeft()), cell.size());
}

int TTerminalAccessible::offsetAtPoint(const QPoint& Point) const
{
    Sync();
    const TLineStore* store = View() != nullptr ? View()->Store() : nullptr;
    if (store == nullptr) return -1;
    const QPoint local = View()->mapFromGlobal(Point);
    const TTerminalLayout layout = View()->Layout();
    const std::vector<TTerminalRow>& rows = layout.ShownRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const TPixelRect rowBox = layout.CellRect(0, int(r), layout.Columns());
        if (local.y() < rowBox.Top || local.y() >= rowBox.Bottom || local.x() < rowBox.Left) continue;
        const TTerminalRow& row = rows[r];
        if (row.Line + store->Dropped() < firstLine_) return -1;
        const size_t line = row.Line + store->Dropped() - firstLine_;
        if (line >= lineStarts_.size()) return -1;
        std::vector<TTerminalCell> cells;
        store->RowCells({row.Line, 0, row.Begin}, std::numeric_limits<int>::max(), cells);
        size_t units = 0;
        for (const TTerminalCell& cell : cells) units += TReaderText::Units(cell);
        store->RowCells(row, layout.Columns(), cells);
        const int wanted = (local.x() - rowBox.Left) / std::max(1, layout.CellWidth());
        int column = 0;
        for (const TTerminalCell& cell : cells) {
            if (cell.Width > 0 && wanted < column + cell.Width) break;
            units += TReaderText::Units(cell);
            column += cell.Width;
        }
        return std::min(lineStarts_[line] + int(units), LineEnd(line));
    }
    return -1;
}

void TTerminalAccessible::scrollToSubstring(int /*StartIndex*/, int /*EndIndex*/) {}

QString TTerminalAccessible::attributes(int /*Offset*/, int* StartOffset, int* EndOffset) const
{
    *StartOffset = 0;
    *EndOffset = characterCount();
    return {};
}
