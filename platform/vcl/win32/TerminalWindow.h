#pragma once
// The terminal area's window: paints the memo's line store with GDI in the control's colours
// (black, white text in the form), no scroll bars, as a grid of whole-pixel cells: the rows that
// fit, following the last line, and one more partly shown at the top when they overflow. Control
// bytes show as a block with their letter cut out, invalid bytes as an outline, combining marks
// over the cell before them. While the window has the focus and is enabled, a caret stands after
// the last row's last cell. Main thread.

#include "Exception.h"
#include "VclTypes.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "TLineStore.h"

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

// The grid of cells for the window's present size and font, in client pixels.
struct Grid {
    RECT Area{}; // what the cells may take: the client area less a margin left and right
    int CellWidth = 1;
    int RowHeight = 1;
    int Columns = 1;
    int VisibleRows = 1;
};
Grid GridOf(HWND Window);
// The rows painted now, top to bottom.
std::vector<TTerminalRow> ShownRows(HWND Window);
// Where cell Column of painted row Row (an index into ShownRows) lies, in client pixels.
RECT CellRect(HWND Window, int Column, int Row);

} // namespace TerminalWindow
