#pragma once
// The system's code page, the 8-bit text of the profile routines' callers, to UTF-8 and back, for
// profile files held in UTF-16. Each system supplies its own (posix/, win32/). Any thread.

#include <string>
#include <string_view>

// Text in the system's code page as UTF-8.
std::string CodePageToUtf8(std::string_view Text);

// UTF-8 Text in the system's code page; a character the code page lacks becomes what the system
// puts in its place.
std::string Utf8ToCodePage(std::string_view Text);
