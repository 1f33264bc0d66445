#pragma once
// The terminal area's window: a line store of its own, painted with GDI in the control's colours
// (black, white text in the form), no scroll bars; the newest lines show at the bottom. Main thread.

#include "Exception.h"
#include "VclTypes.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace TerminalWindow {

struct Store {
    std::vector<AnsiString> Lines;
    HFONT Font = nullptr;
    // Gets the virtual key code and shift state; returns the key code the area goes on with.
    std::function<uint16_t(uint16_t, TShiftState)> KeyDown;
};

// A new terminal window, child of Parent; the window owns its store.
HWND Create(HWND Parent);
Store& Of(HWND Window);

} // namespace TerminalWindow
