#pragma once
// A multi-line text area with its line list, reporting key presses before it handles them. Its
// lines live in a compact line store and a terminal view paints the rows that show, following the
// last line, without scroll bars. Typing goes on at the end of the text: a character is appended to
// the last line, Backspace takes the last character off it, Enter breaks the line there.
// All methods: main thread.

#include <memory>

#include "TControl.h"
#include "TLineStore.h"
#include "TStrings.h"

class TTerminalView;

class TMemo : public TControl {
public:
    TMemo(TComponent* AOwner, TControl* AParent);
    ~TMemo() override;

    TStrings& Lines() { return *lines_; }
    // The kept lines, for painters and for measuring.
    const TLineStore& Store() const { return *store_; }

    // Raised for every key pressed while the memo has the focus, before the memo handles it, with
    // the key's 16-bit virtual key code (13 for Enter). A handler that sets Key to 0 keeps the
    // memo from handling it.
    TKeyEvent OnKeyDown;

private:
    void KeyPressed(uint16_t Key, TShiftState Shift, const AnsiString& Text);
    // Has the shown rows drawn again from the store; the view tells screen readers.
    void Repaint();

    // The backend's part: a view for a memo on Parent, whose window the memo's is; the view behind
    // the memo's window (nullptr once that has gone); how the backend's text becomes cells; and
    // what else the view takes from the memo, from now on (Bound) or no longer.
    static TNativeControl* NewView(TControl* Parent);
    TTerminalView* View() const;
    static const TCellDecoder& Cells();
    void BindView(TTerminalView& View, bool Bound);

    std::unique_ptr<TLineStore> store_;
    std::unique_ptr<TStrings> lines_;
};
