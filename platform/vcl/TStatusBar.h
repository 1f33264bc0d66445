#pragma once
// The status line at a window's edge, divided into panels. All methods: main thread.

#include <memory>

#include "TControl.h"
#include "TStatusPanels.h"

class TStatusBar : public TControl {
public:
    TStatusBar(TComponent* AOwner, TControl* AParent);
    ~TStatusBar() override;

    TStatusPanels& Panels() { return *panels_; }

private:
    std::unique_ptr<TStatusPanels> panels_;
};
