#pragma once
// Typed text placed inside a double-quoted Lua string, so that the module's interpreter reads back
// exactly the typed bytes and the text cannot end the string early.

#include <string_view>

#include "Exception.h"

// Any thread. A backslash before every double quote and backslash, every byte below 32 as a
// backslash and its value in three decimal digits, every other byte unchanged.
AnsiString EscapeLuaString(std::string_view Text);
