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
    // Whether Widget lies wholly outside its parent's area.
    static bool ClippedAway(const QWidget& Widget);

    QAccessible::State state() const override;
    // Its accessible name; a button or label without one is known by its caption, as when shown.
    QString text(QAccessible::Text Kind) const override;
};
