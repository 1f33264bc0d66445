#include "TMemo.h"

#include "TTerminalView.h"

// Owned by the parent widget.
TNativeControl* TMemo::NewView(TControl* Parent) { return new TTerminalView(Parent->Handle()); }

TTerminalView* TMemo::View() const { return static_cast<TTerminalView*>(Handle()); }

const TCellDecoder& TMemo::Cells() { return Utf8Cells(); }

// The view paints in its widget's palette and is named through its widget, both the control's.
void TMemo::BindView(TTerminalView&, bool) {}
