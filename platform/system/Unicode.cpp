/*
 * Packs code points into UTF-8 and unpacks them with strict checks on the way back. Surrogates
 * pass in both directions, which the lossless UTF-16 round trip of the profile code relies on.
 */
#include "Unicode.h"

namespace Unicode {

void AppendUtf8(std::string& Out, char32_t Code)
{
    if (Code < 0x80) {
        Out += char(Code);
    } else if (Code < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 becomes C3 A9.
        Out += char(0xC0 | (Code >> 6));
        Out += char(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += char(0xE0 | (Code >> 12));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    } else {
        Out += char(0xF0 | (Code >> 18));
        Out += char(0x80 | ((Code >> 12) & 0x3F));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    }
}

size_t DecodeUtf8(std::string_view Text, char32_t& Code)
{
    if (Text.empty()) return 0;
    const auto byte = [&](size_t I) { return char32_t(static_cast<unsigned char>(Text[I])); };
    const char32_t lead = byte(0);
    if (lead < 0x80) {
        Code = lead;
        return 1;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || Text.size() < length) return 0;
    // Keeps the lead byte's payload bits: five for length 2, four for 3, three for 4.
    Code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        Code = (Code << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length, the smallest code point that needs it: C0 80 decodes to 0, below 0x80,
    // and is refused.
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < kShortest[length] || Code > kLastCodePoint) return 0;
    return length;
}

} // namespace Unicode
