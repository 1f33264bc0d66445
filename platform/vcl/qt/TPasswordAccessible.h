#pragma once
// What a screen reader gets of a password box: an editable password text whose text is one mask
// character for each character typed, as the box shows it, so that a reader can tell the box is
// filled and how far, and review it by character, but never hears the password. The toolkit's own
// interface answers an empty text of the box's length, which a reader speaks as "blank".
// All methods: main thread.

#include <QAccessibleWidget>

class QLineEdit;

class TPasswordAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TPasswordAccessible(QLineEdit* Edit);

    // Whether Widget is a box whose characters are masked.
    static bool Masks(const QWidget& Widget);
    // Makes the interface of a password box and nothing for any other object, for
    // QAccessible::installFactory.
    static QAccessibleInterface* Factory(const QString& ClassName, QObject* Object);

    QAccessible::State state() const override;
    // The name as for any box; the value is withheld.
    QString text(QAccessible::Text Kind) const override;
    void* interface_cast(QAccessible::InterfaceType Type) override;

    QString text(int StartOffset, int EndOffset) const override;
    QString textAtOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                         int* EndOffset) const override;
    QString textBeforeOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                             int* EndOffset) const override;
    QString textAfterOffset(int Offset, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                            int* EndOffset) const override;
    int characterCount() const override;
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
    QLineEdit* Edit() const;
    // The text as the box shows it: a mask character for each character, none when it shows none.
    QString Shown() const;
};
