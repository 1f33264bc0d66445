#pragma once
// The class library's string: a counted 8-bit byte string; any byte value, 0 included, may occur.

#include <string>

using AnsiString = std::string;
