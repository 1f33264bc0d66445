#include "TStatusPanels.h"

#include <QLabel>
#include <QStatusBar>

TStatusPanel& TStatusPanels::Items(int Index)
{
    if (Index < 0 || Index >= Count()) throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
    return *Items_[size_t(Index)];
}

TStatusPanel& TStatusPanels::Add(int Width)
{
    // Only the newest panel stretches: it is the last one.
    if (!Labels_.empty()) {
        QLabel* previous = Labels_.back();
        Bar_->removeWidget(previous);
        Bar_->addWidget(previous, 0);
        previous->show();
    }
    auto* label = new QLabel(Bar_); // owned by the bar
    label->setMinimumWidth(Width);
    label->setTextFormat(Qt::PlainText);
    Bar_->addWidget(label, 1);
    Labels_.push_back(label);
    Items_.push_back(std::make_unique<TStatusPanel>(label, Width));
    return *Items_.back();
}
