#pragma once
// The bytes of a text file saved as Notepad's "Unicode": the byte-order mark, then UTF-16 LE.

#include <string>
#include <string_view>

inline std::string UnicodeFile(std::u16string_view Text)
{
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : Text) {
        bytes += char(unit & 0xff);
        bytes += char(unit >> 8);
    }
    return bytes;
}
