#pragma once
// Which texts of the address box name a serial line, and the device each opens. Any other text
// is a host, as it always was.

#include <optional>

#include "AnsiString.h"

namespace SerialAddress {

// The naming rules of each system, so that both can be checked anywhere.
enum class Rules {
    // COM1 to COM256 in any case (COM10 and above opened as \\.\COM10), or a name already in
    // the \\.\ form.
    Windows,
    // A path: a text that begins with '/' (/dev/ttyUSB0, /dev/serial/by-id/...).
    Posix,
};

// Any thread. The device to open for Address under Rules; nullopt when Address is a host.
std::optional<AnsiString> Device(const AnsiString& Address, Rules Naming);
// Any thread. The same under the rules of the system the program runs on.
std::optional<AnsiString> Device(const AnsiString& Address);

} // namespace SerialAddress
