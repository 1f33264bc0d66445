#pragma once
// The panels of a status bar, left to right; the last one reaches to the bar's right end.
// All methods: main thread.

#include <memory>
#include <vector>

#include "TStatusPanel.h"

#include "VclNative.h"

class TStatusPanels {
public:
    explicit TStatusPanels(TNativeStatusBar* Bar) : bar_(Bar) {}
    TStatusPanels(const TStatusPanels&) = delete;
    TStatusPanels& operator=(const TStatusPanels&) = delete;

    int Count() const { return int(items_.size()); }
    // Raises Exception for an index out of range.
    TStatusPanel& Items(int Index);
    TStatusPanel& Add(int Width);

private:
    TNativeStatusBar* const bar_;
    std::vector<std::unique_ptr<TStatusPanel>> items_;
    std::vector<TNativePanel*> labels_;
};
