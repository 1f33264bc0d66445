#pragma once
// A font as a form description gives it. Height is in pixels at 96 pixels per inch, negative for
// the character height without internal leading (-11 is 8 points, -13 is 10 points).

#include "Exception.h"
#include "VclTypes.h"

struct TFont {
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false;
    TColor Color = clWindowText;
};
