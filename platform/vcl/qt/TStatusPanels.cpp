/*
 * Appends panels to the status bar, keeping labels_ and items_ in step, and hands them out by
 * index.
 */
#include "TStatusPanels.h"

#include <QLabel>
#include <QStatusBar>

TStatusPanel& TStatusPanels::Items(int Index)
{
    if (Index < 0 || Index >= Count()) throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return *items_[size_t(Index)];
}

TStatusPanel& TStatusPanels::Add(int Width)
{
    // Only the newest panel stretches: it is the last one.
    if (!labels_.empty()) {
        QLabel* previous = labels_.back();
        // Adding it again is what sets its stretch to 0; it keeps its place, being last, and
        // removeWidget hid it, hence show().
        bar_->removeWidget(previous);
        bar_->addWidget(previous, 0);
        previous->show();
    }
    auto* label = new QLabel(bar_); // owned by the bar
    label->setMinimumWidth(Width);
    label->setTextFormat(Qt::PlainText);
    bar_->addWidget(label, 1);
    labels_.push_back(label);
    items_.push_back(std::make_unique<TStatusPanel>(label, Width));
    return *items_.back();
}
