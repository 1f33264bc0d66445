#pragma once
// What a screen reader learns of a terminal area's window: read-only text named by the name its
// view is given, whose value is the lines as shown, joined by CR LF (TReaderText: control
// characters as their control pictures, the last lines that fit its bound), so that a reader
// reads it through its review commands although the area never takes the focus.
// Main thread.

#include "TAccessibleProxy.h"

class TTerminalAccessible : public TAccessibleProxy {
public:
    // The answer to WM_GETOBJECT for Window's client area with WParam.
    static LRESULT Answer(HWND Window, WPARAM WParam);

private:
    using TAccessibleProxy::TAccessibleProxy;

    std::wstring Name() const override;
    std::wstring Value() const override;
    long Role() const override { return ROLE_SYSTEM_TEXT; }
    long StatesAdded() const override { return STATE_SYSTEM_READONLY; }
};
