/*
 * Holds the newest text as its accessible name and raises two events for each announcement; the
 * remaining methods give fixed answers or ask the view.
 */
#include "TTerminalNotice.h"

#include <QWidget>

TTerminalNotice::TTerminalNotice(QObject* Holder, QWidget* View) : QAccessibleObject(Holder), view_(View) {}

void TTerminalNotice::Announce(const QString& Text)
{
    // Stored before the events go out, since a reader may ask for the name while it handles them.
    text_ = Text;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

// Looked up on each call, so no pointer to the view's interface is kept here.
QAccessibleInterface* TTerminalNotice::parent() const { return QAccessible::queryAccessibleInterface(view_); }

QAccessibleInterface* TTerminalNotice::child(int /*Index*/) const { return nullptr; }

int TTerminalNotice::childCount() const { return 0; }

int TTerminalNotice::indexOfChild(const QAccessibleInterface* /*Child*/) const { return -1; }

QString TTerminalNotice::text(QAccessible::Text Kind) const { return Kind == QAccessible::Name ? text_ : QString(); }

QAccessible::Role TTerminalNotice::role() const { return QAccessible::Notification; }

QAccessible::State TTerminalNotice::state() const
{
    // Shown, so that a reader takes its showing for real; read-only text nobody can focus.
    QAccessible::State state;
    state.readOnly = true;
    return state;
}

QRect TTerminalNotice::rect() const { return {}; }

// Asks the top-level widget, as a child widget usually has no window handle of its own.
QWindow* TTerminalNotice::window() const { return view_->window()->windowHandle(); }
