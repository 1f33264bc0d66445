/*
 * Sizes the label to its caption again whenever its bounds or font change.
 */
#include "TLabel.h"

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    AdjustSize();
}

void TLabel::SetFont(const TFont& Value)
{
    TControl::SetFont(Value);
    AdjustSize();
}
