#pragma once
// What a screen reader gets of a terminal view: a read-only, multi-line text of role terminal, the
// kept lines joined by line feeds, each decoded as the view paints it (a control character as its
// control picture, U+240D for a carriage return; a byte that is not UTF-8 as U+FFFD; a mark that
// begins a line on a dotted circle). A reader can take the text whole, or line by line from the
// last, and hears of new text through text-inserted events, coalesced so that a flood raises at
// most a few a second, and through a notice inside the area, named by the newest text, which a
// reader speaks without the focus (TTerminalNotice). Each character tells where the area paints
// it, in screen coordinates, so that a reader's review finds the rows shown. Offsets count UTF-16
// code units, as Qt's own text widgets do. The text is mirrored once a reader asks for the view,
// the last lines that fit TReaderText::kMaxUnits (the last line whole, however long), and brought
// up to date when asked again or when the events are due.
// All methods: main thread.

#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QTimer>

#include <cstddef>
#include <vector>

class TTerminalNotice;
class TTerminalView;

class TTerminalAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TTerminalAccessible(TTerminalView* View);
    ~TTerminalAccessible() override;
    TTerminalAccessible(const TTerminalAccessible&) = delete;
    TTerminalAccessible& operator=(const TTerminalAccessible&) = delete;

    // Makes the interface of a terminal view, for QAccessible::installFactory.
    static QAccessibleInterface* Factory(const QString& ClassName, QObject* Object);
    // The view's store has changed (the view's StoreChanged): the events for it come once they are
    // due.
    static void StoreChanged(TTerminalView* View);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType Type) override;
    // The notice is the area's one child.
    int childCount() const override;
    QAccessibleInterface* child(int Index) const override;
    int indexOfChild(const QAccessibleInterface* Child) const override;

    QString text(int StartOffset, int EndOffset) const override;
    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                         int* EndOffset) const override;
    QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                             int* EndOffset) const override;
    QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                            int* EndOffset) const override;
    int characterCount() const override;
    // No caret shows in the disabled area: a reader starts at the end, on the newest text.
    int cursorPosition() const override;
    void setCursorPosition(int Position) override;
    void selection(int SelectionIndex, int* StartOffset, int* EndOffset) const override;
    int selectionCount() const override;
    void addSelection(int StartOffset, int EndOffset) override;
    void removeSelection(int SelectionIndex) override;
    void setSelection(int SelectionIndex, int StartOffset, int EndOffset) override;
    QRect characterRect(int Offset) const override;
    int offsetAtPoint(const QPoint& Point) const override;
    void scrollToSubstring(int StartIndex, int EndIndex) override;
    QString attributes(int Offset, int* StartOffset, int* EndOffset) const override;

private:
    TTerminalView* View() const;
    // Brings the mirror up to the store and, when Announce, raises the events for what changed.
    void Sync(bool Announce = true) const;
    void ScheduleSync();
    // Drops the mirror's first Lines lines (all of them when it has no more).
    void DropFront(size_t Lines, bool Announce) const;
    // Tells the notice of the text that came since it last told; only the newest lines are said.
    void Notify();
    // The mirror's line that holds Offset (clamped to the text).
    size_t LineAt(int Offset) const;
    int LineEnd(size_t Line) const;
    // Where the area paints the character at Offset, in the view's pixels; empty where not shown.
    QRect CellAt(int Offset) const;

    mutable QString text_;
    // Where each kept line begins in text_.
    mutable std::vector<int> lineStarts_;
    // The mirror's first line, counted from the first line the store ever kept.
    mutable size_t firstLine_ = 0;
    // The text that came since the notice last told, its newest part.
    mutable QString unsaid_;
    QObject* noticeHolder_;
    TTerminalNotice* notice_;
    mutable QElapsedTimer sinceSync_;
    QTimer due_;
};
