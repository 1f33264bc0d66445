/*
 * Finds the device for an address under the Posix rules.
 */
#include "SerialAddress.h"

std::optional<AnsiString> SerialAddress::Device(const AnsiString& Address) { return Device(Address, Rules::Posix); }
