#include "TTerminalAccessible.h"

#include "TReaderText.h"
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
    // The text the reader is offered, never the whole store: a reader asks after every change.
    const TTerminalView* view = TTerminalView::Of(Window());
    const TLineStore* store = view != nullptr ? view->Store() : nullptr;
    if (store == nullptr) return {};
    const std::u16string text = TReaderText::Offered(*store, u"\r\n");
    return {text.begin(), text.end()};
}
