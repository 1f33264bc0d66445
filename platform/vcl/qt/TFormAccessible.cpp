#include "TFormAccessible.h"

#include <QWidget>

TFormAccessible::TFormAccessible(QWidget* Window) : QAccessibleWidget(Window, QAccessible::Window) {}

QAccessibleInterface* TFormAccessible::Factory(const QString& /*ClassName*/, QObject* Object)
{
    auto* widget = qobject_cast<QWidget*>(Object);
    // A form's window is a widget of no class of its own; boxes and dialogs have theirs.
    const bool form = widget != nullptr && widget->isWindow() && widget->metaObject() == &QWidget::staticMetaObject;
    return form ? new TFormAccessible(widget) : nullptr;
}
