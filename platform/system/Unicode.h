#pragma once
// The arithmetic of UTF-8 and of UTF-16's surrogate pairs, for every layer that converts text:
// which byte sequences and unit pairs make which code point, and back. No policy: what to do with
// a byte that is no character, or with a lone surrogate, is the caller's. Pure functions; any
// thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace Unicode {

constexpr char32_t kLastCodePoint = 0x10FFFF;

constexpr bool IsHighSurrogate(char32_t Unit) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t Unit) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t Unit) { return Unit >= 0xD800 && Unit <= 0xDFFF; }

// The code point beyond U+FFFF that a high and a low surrogate stand for.
constexpr char32_t FromSurrogates(char32_t High, char32_t Low)
{
    return 0x10000 + ((High - 0xD800) << 10) + (Low - 0xDC00);
}

// Appends Code (at most U+10FFFF) as UTF-16 units: one, or beyond U+FFFF its surrogate pair. Out
// holds 16-bit units (std::u16string, or std::wstring on Windows).
template <class Units> void AppendUtf16(Units& Out, char32_t Code)
{
    using Unit = typename Units::value_type;
    if (Code < 0x10000) {
        Out.push_back(Unit(Code));
        return;
    }
    Out.push_back(Unit(0xD800 + ((Code - 0x10000) >> 10)));
    Out.push_back(Unit(0xDC00 + ((Code - 0x10000) & 0x3FF)));
}

// Appends the UTF-8 bytes of Code (at most U+10FFFF); a surrogate gets the three bytes of its
// value.
void AppendUtf8(std::string& Out, char32_t Code);

// The length of the UTF-8 sequence at the front of Text, with its code point in Code; 0 when the
// front is no complete sequence in its shortest form of a code point up to U+10FFFF (Code is
// then undefined). A surrogate's three bytes are such a sequence: callers that want characters
// only check IsSurrogate.
size_t DecodeUtf8(std::string_view Text, char32_t& Code);

} // namespace Unicode
