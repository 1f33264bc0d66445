#pragma once
// The Win32 part of a control: its window and font, and for a window made late what makes it
// and what was set meanwhile. A control may have its window made only when it is first shown on
// its form (or its handle is asked for): forms often hide controls until they apply, and each
// window made costs the window server visits. Main thread.

#include <windows.h>

#include <functional>
#include <memory>
#include <type_traits>

#include "TControl.h"
#include "TCreateParams.h"

struct TControl::Impl {
    // Makes the window from the control's text and bounds as they are then.
    using WindowMaker = std::function<HWND(const TCreateParams& Params)>;

    // Until the window exists: Maker makes it when the control is first shown or its handle is
    // asked for; Params are its text and bounds until then.
    void MakeLater(WindowMaker Maker, const TCreateParams& Params);
    // Makes the window now, with what was set meanwhile, and tells the form (LateWindowMade).
    void MakeWindow(TControl& Control);

    HWND Window = nullptr;
    WindowMaker Make;
    AnsiString PendingText;
    bool Visible = true;
    bool Enabled = true;
    bool FontSet = false;
    std::shared_ptr<std::remove_pointer_t<HFONT>> Font;
    int FontDpi = 0; // the pixels per inch font was made for
    // Where the class layer put the control, in pixels at 96 per inch: the window shows it scaled
    // to its form's pixels per inch, always from these, so that no rounding adds up.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    // A form's: puts a window made late in its place in the form's tab chain.
    std::function<void()> LateWindowMade;
};
