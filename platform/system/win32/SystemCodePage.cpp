#include "SystemCodePage.h"

#include <windows.h>

#include "ProfileEncoding.h"

// The conversions of the system's ANSI profile routines: the ANSI code page, with its best fit for
// characters it lacks.
std::string CodePageToUtf8(std::string_view Text)
{
    if (Text.empty()) return std::string();
    const int size = MultiByteToWideChar(CP_ACP, 0, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, Text.data(), int(Text.size()), wide.data(), size);
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string Utf8ToCodePage(std::string_view Text)
{
    const std::u16string units = Utf8ToUtf16(Text);
    if (units.empty()) return std::string();
    const std::wstring wide(units.begin(), units.end());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}
