#include "TControl.h"

#include <cstdio>

#include "MainThread.h"
#include "TApplication.h"

void TControl::SetAccessibleName(const AnsiString& Value)
{
    AssertMainThread();
    AccessibleName_ = Value;
    ShowAccessibleName(Value);
}

void TControl::SetHint(const AnsiString& Value, bool Show)
{
    AssertMainThread();
    Hint_ = Value;
    ShowHint_ = Show;
    // An empty hint shows no tooltip at all, not an empty one.
    ShowTooltip(Show ? Value : AnsiString());
}

void TControl::SetTabOrder(int Value)
{
    AssertMainThread();
    TabOrder_ = Value;
    SetTabStop(Value >= 0);
}

bool TControl::RunHandler(const std::function<void()>& Handler) const
{
    try {
        Handler();
        return true;
    } catch (...) {
        for (TComponent* owner = Owner(); owner != nullptr; owner = owner->Owner()) {
            if (auto* application = dynamic_cast<TApplication*>(owner)) {
                application->HandleException(std::current_exception());
                return false;
            }
        }
        std::fputs("kelvara: an exception left a handler of a control without an application\n", stderr);
        return false;
    }
}
