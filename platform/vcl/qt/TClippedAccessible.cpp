/*
 * Describes a widget lying wholly outside its parent's area to accessibility clients. Factory
 * tests the geometry and makes an interface only for such a widget, with a role taken from the
 * widget's class. The state and text overrides then start from Qt's own answers and change what a
 * hidden control must report differently.
 */
#include "TClippedAccessible.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QAccessible::Role RoleOf(const QWidget& Widget)
{
    if (qobject_cast<const QLineEdit*>(&Widget) != nullptr) return QAccessible::EditableText;
    if (qobject_cast<const QPushButton*>(&Widget) != nullptr) return QAccessible::Button;
    if (qobject_cast<const QLabel*>(&Widget) != nullptr) return QAccessible::StaticText;
    return QAccessible::Client;
}

} // namespace

bool TClippedAccessible::ClippedAway(const QWidget& Widget)
{
    const QWidget* parent = Widget.parentWidget();
    // For a parent 100 high, a child at y 100 is clipped away, while one at y 99 still shows a
    // row. Windows are left out since their geometry is not in the parent's coordinates.
    return parent != nullptr && !Widget.isWindow() && !parent->rect().intersects(Widget.geometry());
}

TClippedAccessible::TClippedAccessible(QWidget* Widget) : QAccessibleWidget(Widget, RoleOf(*Widget)) {}

QAccessibleInterface* TClippedAccessible::Factory(const QString& /*ClassName*/, QObject* Object)
{
    auto* widget = qobject_cast<QWidget*>(Object);
    return widget != nullptr && ClippedAway(*widget) ? new TClippedAccessible(widget) : nullptr;
}

QAccessible::State TClippedAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    state.offscreen = true;
    state.focusable = false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget()))
        state.passwordEdit = edit->echoMode() != QLineEdit::Normal;
    return state;
}

QString TClippedAccessible::text(QAccessible::Text Kind) const
{
    // Not the toolkit's fallback for a control without a name, its group box's caption.
    if (Kind != QAccessible::Name || !widget()->accessibleName().isEmpty()) return QAccessibleWidget::text(Kind);
    if (const auto* button = qobject_cast<const QPushButton*>(widget())) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget())) return label->text();
    // An edit box without an accessible name gets an empty name, not its contents.
    return {};
}
