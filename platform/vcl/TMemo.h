#pragma once
// A multi-line text area with its line list, reporting key presses before it handles them.
// All methods: main thread.

#include <memory>

#include "TControl.h"
#include "TStrings.h"

class TMemo : public TControl {
public:
    TMemo(TComponent* AOwner, TControl* AParent);
    ~TMemo() override;

    TStrings& Lines() { return *Lines_; }

    // Raised for every key pressed while the memo has the focus, before the memo handles it, with
    // the key's 16-bit virtual key code (13 for Enter). A handler that sets Key to 0 keeps the
    // memo from handling it.
    TKeyEvent OnKeyDown;

private:
    std::unique_ptr<TStrings> Lines_;
};
