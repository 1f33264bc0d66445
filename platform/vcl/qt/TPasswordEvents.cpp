#include "TPasswordEvents.h"

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

namespace {

const QLineEdit* PasswordBox(const QAccessibleEvent& Event)
{
    const auto* edit = qobject_cast<const QLineEdit*>(Event.object());
    return edit != nullptr && edit->echoMode() != QLineEdit::Normal ? edit : nullptr;
}

QString Masked(const QLineEdit& Edit, const QString& Text)
{
    if (Edit.echoMode() == QLineEdit::NoEcho) return {};
    const QChar mask(Edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &Edit));
    return QString(Text.size(), mask);
}

// Raises Event through the platform's bridge, as it would go without the filter.
void Pass(QAccessibleEvent* Event)
{
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(Event);
    QAccessible::installUpdateHandler(TPasswordEvents::Update);
}

} // namespace

void TPasswordEvents::Install() { QAccessible::installUpdateHandler(Update); }

void TPasswordEvents::Update(QAccessibleEvent* Event)
{
    const QLineEdit* box = PasswordBox(*Event);
    if (box == nullptr) {
        Pass(Event);
        return;
    }
    QObject* object = Event->object();
    switch (Event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(Event);
        QAccessibleTextInsertEvent masked(object, inserted->changePosition(), Masked(*box, inserted->textInserted()));
        Pass(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(Event);
        QAccessibleTextRemoveEvent masked(object, removed->changePosition(), Masked(*box, removed->textRemoved()));
        Pass(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(Event);
        QAccessibleTextUpdateEvent masked(object, updated->changePosition(), Masked(*box, updated->textRemoved()),
                                          Masked(*box, updated->textInserted()));
        Pass(&masked);
        return;
    }
    default: Pass(Event); return;
    }
}
