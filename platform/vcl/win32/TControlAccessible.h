#pragma once
// What a screen reader learns of one of the system's controls (edit box, button, group box,
// label, status bar): the control's accessible name, else its text without mnemonic marks; the
// role of its kind; a password box's value withheld; a control that cannot show (hidden, or
// clipped away by its parents) as invisible and off-screen. Main thread.

// before windows.h, whose macros would clash with the key names
#include "VclTypes.h"

#include "TAccessibleProxy.h"

class TControlAccessible : public TAccessibleProxy {
public:
    // Answers the accessibility clients' requests (WM_GETOBJECT) for Window's client area from now
    // on, unless the window's own class answers them; ends with the window. Window must run its
    // class's own procedure (nothing else has subclassed it); it is left alone otherwise.
    static void Serve(HWND Window);
    // Stops answering for Window.
    static void Stop(HWND Window);

private:
    using TAccessibleProxy::TAccessibleProxy;
    // The window procedure of a served window, for windows of the system's Unicode interface or
    // of the 8-bit one.
    template <bool Unicode> static LRESULT CALLBACK Subclass(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);

    std::wstring Name() const override;
    std::wstring Value() const override;
    bool HidesValue() const override;
    long Role() const override;
    long StatesAdded() const override;
    long StatesRemoved() const override;

    bool IsEdit() const;
    // Whether no part of the window can show: it or a parent is hidden, or its parents clip it away.
    bool CannotShow() const;
};
