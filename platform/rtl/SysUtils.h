#pragma once
// Text routines of the class library, on counted 8-bit strings.

#include "Exception.h"

#include <cstdint>
#include <string_view>

// Converts text to a 32-bit signed integer: leading blanks, an optional sign, then decimal
// digits, or hexadecimal digits after "$" or "0x"/"0X". Anything else, an empty text, trailing
// blanks or a value outside the 32-bit range raise EConvertError
// "'<text>' is not a valid integer value". Any thread.
int32_t StrToInt(std::string_view S);

// Removes every character of code 32 or less from the end. Any thread.
AnsiString TrimRight(std::string_view S);

// Replaces every occurrence of OldPattern by NewPattern. Any thread.
AnsiString StringReplaceAll(std::string_view S, std::string_view OldPattern, std::string_view NewPattern);
