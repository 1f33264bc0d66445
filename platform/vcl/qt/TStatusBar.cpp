#include "TStatusBar.h"

#include <QStatusBar>

namespace {
// Owned by the parent widget. The window has a fixed size, so no size grip.
QStatusBar* NewStatusBar(TControl* Parent)
{
    auto* bar = new QStatusBar(Parent->Handle());
    bar->setSizeGripEnabled(false);
    return bar;
}
} // namespace

TStatusBar::TStatusBar(TComponent* AOwner, TControl* AParent)
    : TControl(AOwner, AParent, NewStatusBar(AParent)),
      panels_(std::make_unique<TStatusPanels>(static_cast<QStatusBar*>(Handle())))
{
}

TStatusBar::~TStatusBar() = default;
