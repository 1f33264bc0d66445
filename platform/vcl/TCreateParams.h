#pragma once
// What a control's window is made with, where it is known beforehand: its text and its bounds
// (pixels at 96 per inch in the parent's area). A window made with them is spared setting each
// afterwards, which on some systems costs the window server a visit apiece. The setters stay
// the authority: what is given here is only where the window starts, and a toolkit that makes
// its windows late anyway may ignore it.

#include "AnsiString.h"

struct TCreateParams {
    AnsiString Caption;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
