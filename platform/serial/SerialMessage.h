#pragma once
// The texts of the serial line's failures, each naming the line as the user typed it.

#include <cstddef>
#include <vector>

#include "AnsiString.h"

namespace SerialMessage {

// The speed the module's console runs at since 2016.
inline constexpr int ConsoleSpeed = 115200;

AnsiString SpeedRefused(const AnsiString& Line, int Speed);
// Lines: the serial lines this computer has, in the order they are shown.
AnsiString NotFound(const AnsiString& Line, const std::vector<AnsiString>& Lines);
// Group: the group that owns the device; empty when it could not be found.
AnsiString PermissionDenied(const AnsiString& Line, const AnsiString& Group);
AnsiString InUse(const AnsiString& Line);
AnsiString Gone(const AnsiString& Line);
// A write that the line did not take within its time.
AnsiString Stalled(const AnsiString& Line);
// A line to send that the module's console would cut short: Length bytes of at most Limit.
AnsiString LineTooLong(size_t Length, size_t Limit);
AnsiString NotASerialLine(const AnsiString& Line);
// Any other failure, with the system's text for it.
AnsiString OpenFailed(const AnsiString& Line, const AnsiString& SystemText);

} // namespace SerialMessage
