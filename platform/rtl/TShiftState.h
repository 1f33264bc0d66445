#pragma once
// The keys and mouse buttons held while a key is pressed, as the class library's key events
// report them.

#include <cstdint>

enum TShiftStateFlag : uint8_t {
    ssShift = 1 << 0,
    ssAlt = 1 << 1,
    ssCtrl = 1 << 2,
    ssLeft = 1 << 3,
    ssRight = 1 << 4,
    ssMiddle = 1 << 5,
};
using TShiftState = uint8_t; // a set of TShiftStateFlag
