#pragma once
// What a screen reader hears of new output in a terminal area that has no focus: a notification
// inside the area, named by the newest text, that shows anew each time text comes. Orca speaks an
// object of this role when it becomes showing, wherever the focus is, and breaks off what it was
// saying, so that during a flood it speaks the newest text and no backlog; the inserted-text
// events it speaks only for the object with the focus. The notice has no place on screen of its
// own. All methods: main thread.

#include <QAccessibleObject>
#include <QString>

class TTerminalNotice : public QAccessibleObject {
public:
    // A notice held by Holder (a QObject of its own, which the toolkit's cache ties it to) inside
    // the terminal area View.
    TTerminalNotice(QObject* Holder, QWidget* View);

    // Names the notice Text and raises its showing.
    void Announce(const QString& Text);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int Index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* Child) const override;
    QString text(QAccessible::Text Kind) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    QWindow* window() const override;

private:
    QWidget* view_;
    QString text_;
};
