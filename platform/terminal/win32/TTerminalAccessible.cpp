#include "TTerminalAccessible.h"

#include "TTerminalView.h"

LRESULT TTerminalAccessible::Answer(HWND Window, WPARAM WParam)
{
    return TAccessibleProxy::Answer(new TTerminalAccessible(Window), WParam);
}

std::wstring TTerminalAccessible::Name() const
{
    const TTerminalView* view = TTerminalView::Of(Window());
    const std::wstring name = view != nullptr && view->AccessibleName ? view->AccessibleName() : std::wstring();
    // Never the window's text: a reader would announce the whole area as a label.
    return name.empty() ? std::wstring(L" ") : name;
}

std::wstring TTerminalAccessible::Value() const
{
    // The window's text in the system's code page, which the system converts for this call.
    std::wstring text(size_t(GetWindowTextLengthW(Window())) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(Window(), text.data(), int(text.size()))));
    return text;
}
