#include "TPasswordEvents.h"

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

#include <deque>
#include <memory>

namespace {

// The handler installed before the filter; none stands for the platform's bridge.
QAccessible::UpdateHandler previous = nullptr;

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

// The bridge is reached only through updateAccessibility with no handler installed, so where no
// handler came before the filter, it steps aside for the one event and puts back whatever
// handler was on top (the filter, or one installed after it that chains to it). The bridge raises
// no text event of a password box while it passes one on: those come from typing alone.
void Pass(QAccessibleEvent* Event)
{
    if (previous != nullptr) {
        previous(Event);
        return;
    }
    const QAccessible::UpdateHandler top = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(Event);
    // A handler installed meanwhile chains to the one it found, none: it comes before the filter.
    if (const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(top); installed != nullptr)
        previous = installed;
}

// The event as it may go on: a password box's text events with the mask in place of the text.
std::unique_ptr<QAccessibleEvent> MaskedCopy(QAccessibleEvent& Event)
{
    const QLineEdit* box = PasswordBox(Event);
    if (box == nullptr) return nullptr;
    QObject* object = Event.object();
    switch (Event.type()) {
    case QAccessible::TextInserted: {
        const auto& inserted = static_cast<const QAccessibleTextInsertEvent&>(Event);
        return std::make_unique<QAccessibleTextInsertEvent>(object, inserted.changePosition(),
                                                            Masked(*box, inserted.textInserted()));
    }
    case QAccessible::TextRemoved: {
        const auto& removed = static_cast<const QAccessibleTextRemoveEvent&>(Event);
        return std::make_unique<QAccessibleTextRemoveEvent>(object, removed.changePosition(),
                                                            Masked(*box, removed.textRemoved()));
    }
    case QAccessible::TextUpdated: {
        const auto& updated = static_cast<const QAccessibleTextUpdateEvent&>(Event);
        return std::make_unique<QAccessibleTextUpdateEvent>(object, updated.changePosition(),
                                                            Masked(*box, updated.textRemoved()),
                                                            Masked(*box, updated.textInserted()));
    }
    default: return nullptr;
    }
}

void Filter(QAccessibleEvent* Event)
{
    const std::unique_ptr<QAccessibleEvent> masked = MaskedCopy(*Event);
    Pass(masked != nullptr ? masked.get() : Event);
}

} // namespace

void TPasswordEvents::Install()
{
    // Once on top, the filter stays where it is: a handler above it chains to it.
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(Update);
    if (before != Update) previous = before;
}

void TPasswordEvents::Update(QAccessibleEvent* Event)
{
    // An event raised while one is passed on (by the handler after the filter, or by an interface
    // the bridge asks) waits for it, so that events keep their order and each is filtered once.
    static bool passing = false;
    static std::deque<std::unique_ptr<QAccessibleEvent>> waiting;
    if (passing) {
        if (std::unique_ptr<QAccessibleEvent> masked = MaskedCopy(*Event)) {
            waiting.push_back(std::move(masked));
            return;
        }
        // An event that needs no mask cannot be copied whole (its kind is the toolkit's): it goes
        // on at once, ahead of those waiting.
        Pass(Event);
        return;
    }
    passing = true;
    Filter(Event);
    while (!waiting.empty()) {
        const std::unique_ptr<QAccessibleEvent> next = std::move(waiting.front());
        waiting.pop_front();
        Pass(next.get());
    }
    passing = false;
}
