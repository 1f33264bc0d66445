/*
 * Keeps a control's accessible name, hint and tab order and passes each on to the backend's
 * widget. RunHandler stops exceptions at the handler's edge and gives them to the application that
 * Application finds through the parents.
 */
#include "TControl.h"

#include <cstdio>

#include "MainThread.h"
#include "TApplication.h"

void TControl::SetAccessibleName(const AnsiString& Value)
{
    AssertMainThread();
    if (Value == accessibleName_) return; // a reader hears of a change only
    accessibleName_ = Value;
    ShowAccessibleName(Value);
}

void TControl::SetHint(const AnsiString& Value, bool Show)
{
    AssertMainThread();
    hint_ = Value;
    showHint_ = Show;
    // An empty hint shows no tooltip at all, not an empty one.
    ShowTooltip(Show ? Value : AnsiString());
}

void TControl::SetTabOrder(int Value)
{
    AssertMainThread();
    tabOrder_ = Value;
    SetTabStop(Value >= 0);
}

bool TControl::RunHandler(const std::function<void()>& Handler) const
{
    try {
        Handler();
        return true;
    } catch (...) {
        if (TApplication* application = Application())
            application->HandleException(std::current_exception());
        else
            std::fputs("kelvara: an exception left a handler of a control without an application\n", stderr);
        return false;
    }
}

// The walk up ends at a control that overrides this; without one it gives nullptr, and RunHandler
// writes to standard error.
TApplication* TControl::Application() const { return parent_ != nullptr ? parent_->Application() : nullptr; }
