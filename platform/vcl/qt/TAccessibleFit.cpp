#include "TAccessibleFit.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include "TClippedAccessible.h"
#include "TFormAccessible.h"
#include "TPasswordAccessible.h"
#include "TPasswordEvents.h"
#include "TTerminalAccessible.h"

namespace {

bool Fits(QAccessibleInterface& Made, const QWidget& Widget)
{
    const bool clipped = TClippedAccessible::ClippedAway(Widget);
    if ((dynamic_cast<TClippedAccessible*>(&Made) != nullptr) != clipped) return false;
    return clipped || (dynamic_cast<TPasswordAccessible*>(&Made) != nullptr) == TPasswordAccessible::Masks(Widget);
}

void Refit(QWidget* Widget)
{
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(Widget);
    if (made != nullptr && !Fits(*made, *Widget)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// A reader has turned up: the interfaces made so far were made before the controls were placed.
class ActivationObserver : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool Active) override
    {
        if (!Active) return;
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QWidget* widget : window->findChildren<QWidget*>()) Refit(widget);
    }
};

} // namespace

void TAccessibleFit::Install()
{
    // Installing adds to lists that the toolkit keeps for its life. The factory installed last
    // is asked first: a clipped password box is a clipped control.
    static const bool installed = [] {
        QAccessible::installFactory(TPasswordAccessible::Factory);
        QAccessible::installFactory(TClippedAccessible::Factory);
        QAccessible::installFactory(TTerminalAccessible::Factory);
        QAccessible::installFactory(TFormAccessible::Factory);
        TPasswordEvents::Install();
        static ActivationObserver observer;
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    (void)installed;
}

void TAccessibleFit::Changed(QWidget* Widget)
{
    // Asking makes an interface (and loads the accessibility plugins): with no reader listening
    // there is none to correct yet, and the observer corrects them all when one turns up.
    if (QAccessible::isActive()) Refit(Widget);
}
