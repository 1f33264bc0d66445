#pragma once
// The Win32 painter of a terminal area, a window of its own: paints with GDI, in the colours its
// owner gives, the rows of a line store that fit, following the last line, one whole-pixel cell per
// character, control bytes as a block with their letter cut out, invalid bytes as an outline,
// characters of zero width with the cell before them. It has no scroll bars. While it has the
// focus and is enabled, a caret stands after the last row's last cell. Its window text is the
// lines joined by CR LF, as a multi-line edit control gives it (what programs outside read);
// screen readers get read-only text whose value that is (TTerminalAccessible), told of each change
// (TValueChangeNotice). All methods: main thread.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "TLineStore.h"
#include "TShiftState.h"
#include "TTerminalLayout.h"
#include "TValueChangeNotice.h"

class TTerminalView {
public:
    // Makes the view's window, a child of Parent; the window owns the view, which goes with it.
    explicit TTerminalView(HWND Parent);
    TTerminalView(const TTerminalView&) = delete;
    TTerminalView& operator=(const TTerminalView&) = delete;

    // The view of Window, nullptr when Window is no view's window (or has gone).
    static TTerminalView* Of(HWND Window);
    HWND Handle() const { return window_; }

    // The store to paint; none paints the background alone. The store must outlive the setting.
    void SetStore(const TLineStore* Store);
    const TLineStore* Store() const { return store_; }
    // The store has changed: repaints when the system next paints, however many changes came, and
    // tells screen readers (TValueChangeNotice).
    void StoreChanged();

    // Gets the virtual key code (0 for a character without a key of its own), the shift state and
    // the text the key types (the system's code page, empty for none).
    std::function<void(uint16_t, TShiftState, const std::string&)> KeyPressed;
    // What the view takes from the control it shows, asked at each paint and each question of a
    // screen reader: the colours to paint in (white on black while unset) and the name a reader
    // announces (none while unset).
    std::function<COLORREF()> Background;
    std::function<COLORREF()> Ink;
    std::function<std::wstring()> AccessibleName;

    // The grid for the present size, font and store, in client pixels: what a paint now shows.
    TTerminalLayout Layout() const;

private:
    struct FontDeleter {
        void operator()(HFONT Font) const { DeleteObject(Font); }
    };

    ~TTerminalView() = default; // by the window's last message alone
    static LRESULT CALLBACK Proc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT Dispatch(UINT Message, WPARAM WParam, LPARAM LParam);
    // The grid for the font selected into Dc.
    TTerminalLayout LayoutOn(HDC Dc) const;
    void Paint(HDC Dc) const;

    HWND window_ = nullptr;
    const TLineStore* store_ = nullptr;
    // The control's font asked for with a fixed pitch: the rows are a grid of cells, also where
    // the system lacks the face and substitutes another.
    std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter> font_;
    std::unique_ptr<TValueChangeNotice> valueChanged_;
};
