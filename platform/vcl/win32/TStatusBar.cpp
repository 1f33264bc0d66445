#include "TStatusBar.h"

#include "NativeWindow.h"

#include <commctrl.h>

// The common controls' status bar; the window has a fixed size, so no size grip.
TStatusBar::TStatusBar(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, NativeWindow::CreateChild(STATUSCLASSNAMEA, CCS_BOTTOM, 0, AParent->Handle())),
      Panels_(std::make_unique<TStatusPanels>(Handle()))
{
}

TStatusBar::~TStatusBar() = default;
