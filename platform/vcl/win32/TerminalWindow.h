#pragma once
// The terminal area's window: paints the memo's line store with GDI in the control's colours
// (black, white text in the form), no scroll bars; the newest rows show at the bottom. Main thread.

#include "Exception.h"
#include "VclTypes.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

class TLineStore;

namespace TerminalWindow {

struct FontDeleter {
    void operator()(HFONT Font) const { DeleteObject(Font); }
};

struct Store {
    // The lines shown; owned by the memo, nullptr once it has gone.
    const TLineStore* Lines = nullptr;
    // The control's font asked for with a fixed pitch: the rows are a grid of cells, also where
    // the system lacks the face and substitutes another.
    std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> Font;
    // Gets the virtual key code (0 for a character without a key of its own), the shift state and
    // the text the key types (the system's code page, empty for none).
    std::function<void(uint16_t, TShiftState, const std::string&)> KeyPressed;
};

// A new terminal window, child of Parent; the window owns its store (not the lines).
HWND Create(HWND Parent);
Store& Of(HWND Window);

} // namespace TerminalWindow
