#pragma once
// What a screen reader gets of a control that lies wholly outside its parent's area, so that no
// part of it ever shows (the form description puts the access-point row below the edge of its
// group box): a control of its kind and name, neither visible nor showing, with no text or action
// to offer. All methods: main thread.

#include <QAccessibleWidget>

class TClippedAccessible : public QAccessibleWidget {
public:
    explicit TClippedAccessible(QWidget* Widget);

    // Makes the interface of a clipped-away control and nothing for any other object, for
    // QAccessible::installFactory.
    static QAccessibleInterface* Factory(const QString& ClassName, QObject* Object);
    // Widget has been placed: an interface made before (the toolkit makes one as the widget is
    // made, screen reader or not) is dropped when it no longer fits, so that the next query makes
    // one that does.
    static void Placed(QWidget* Widget);

    QAccessible::State state() const override;
    // Its accessible name; a button or label without one is known by its caption, as when shown.
    QString text(QAccessible::Text Kind) const override;
};
