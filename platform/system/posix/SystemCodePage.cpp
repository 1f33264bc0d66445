#include "SystemCodePage.h"

// The program's 8-bit text is UTF-8 here.
std::string CodePageToUtf8(std::string_view Text) { return std::string(Text); }

std::string Utf8ToCodePage(std::string_view Text) { return std::string(Text); }
