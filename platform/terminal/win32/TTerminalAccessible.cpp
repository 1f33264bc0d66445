#include "TTerminalAccessible.h"

#include "NativeWindow.h"
#include "TControl.h"

LRESULT TTerminalAccessible::Answer(HWND Window, WPARAM WParam)
{
    return TAccessibleProxy::Answer(new TTerminalAccessible(Window), WParam);
}

std::wstring TTerminalAccessible::Name() const
{
    const TControl* control = NativeWindow::ControlOf(Window());
    // Never the window's text: a reader would announce the whole area as a label.
    return control != nullptr && !control->AccessibleName().empty() ? NativeWindow::Wide(control->AccessibleName())
                                                                    : std::wstring(L" ");
}

std::wstring TTerminalAccessible::Value() const { return NativeWindow::Wide(NativeWindow::Text(Window())); }
