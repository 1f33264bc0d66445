#pragma once
// What a screen reader in another process reads of a window's client area through MSAA
// (AccessibleObjectFromWindow and the object's IAccessible).

#include <windows.h>

#include <string>

struct TMsaaRead {
    bool found = false; // whether the window answered with an object at all
    std::wstring name;
    long role = 0;
    HRESULT valueResult = E_FAIL; // a password box withholds its value
    std::wstring value;
    std::wstring description;
    long state = 0;
};

// Any thread that has initialised COM or may run without it, as a client would.
TMsaaRead ReadMsaa(HWND Window);
