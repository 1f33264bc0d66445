#include "TStatusBar.h"

#include "NativeWindow.h"

#include <commctrl.h>

// The common controls' status bar; the window has a fixed size, so no size grip. It takes the
// place and height the form gives it instead of its own, so that it scales with the rest.
TStatusBar::TStatusBar(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent,
               NativeWindow::CreateChild(STATUSCLASSNAMEA, WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE, 0,
                                         AParent->Handle())),
      panels_(std::make_unique<TStatusPanels>(Handle()))
{
}

TStatusBar::~TStatusBar() = default;
