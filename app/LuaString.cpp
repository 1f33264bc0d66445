/*
 * Escapes the text in one pass, byte by byte.
 */
#include "LuaString.h"

AnsiString EscapeLuaString(std::string_view Text)
{
    AnsiString escaped;
    escaped.reserve(Text.size());
    for (const char c : Text) {
        // As a signed char, a byte from 128 up would count as below 32.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 32) {
            escaped += '\\';
            // Always three digits, so that a digit after it stays text: line feed then 5 gives
            // \0105, where \105 would read as i.
            escaped += char('0' + byte / 100);
            escaped += char('0' + byte / 10 % 10);
            escaped += char('0' + byte % 10);
        } else {
            escaped += c;
        }
    }
    return escaped;
}
