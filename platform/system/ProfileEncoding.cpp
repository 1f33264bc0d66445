#include "ProfileEncoding.h"

#include <utility>

namespace {

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";
constexpr std::string_view kUtf16LeMark = "\xff\xfe";

bool IsHighSurrogate(char32_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool IsLowSurrogate(char32_t c) { return c >= 0xdc00 && c <= 0xdfff; }

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// The code point of the UTF-8 sequence at the front of Text and its length; surrogates count as
// code points. Length 0 when the front is no complete, shortest sequence.
std::pair<char32_t, size_t> NextUtf8(std::string_view text)
{
    const auto byte = [&](size_t i) { return char32_t(static_cast<unsigned char>(text[i])); };
    const char32_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || text.size() < length) return {0, 0};
    char32_t c = lead & (0x7f >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(i) & 0x3f);
    }
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kShortest[length] || c > 0x10ffff) return {0, 0};
    return {c, length};
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char32_t unit = Text[i];
        if (IsHighSurrogate(unit) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((unit - 0xd800) << 10) + (char32_t(Text[i + 1]) - 0xdc00));
            ++i;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view Text)
{
    std::u16string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        auto [c, length] = NextUtf8(Text);
        if (length == 0) {
            c = static_cast<unsigned char>(Text.front());
            length = 1;
        }
        if (c >= 0x10000) {
            out += char16_t(0xd800 + ((c - 0x10000) >> 10));
            out += char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += char16_t(c);
        }
        Text.remove_prefix(length);
    }
    return out;
}

DecodedProfile DecodeProfile(std::string_view Bytes)
{
    if (Bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        return {ProfileEncoding::Utf8WithMark, std::string(Bytes.substr(kUtf8Mark.size()))};
    if (Bytes.substr(0, kUtf16LeMark.size()) != kUtf16LeMark) return {ProfileEncoding::Bytes, std::string(Bytes)};
    Bytes.remove_prefix(kUtf16LeMark.size());
    std::u16string units((Bytes.size() + 1) / 2, u'\0');
    for (size_t i = 0; i < Bytes.size(); ++i)
        units[i / 2] |= char16_t(static_cast<unsigned char>(Bytes[i]) << (i % 2 * 8));
    return {ProfileEncoding::Utf16Le, Utf16ToUtf8(units)};
}

std::string EncodeProfile(ProfileEncoding Encoding, std::string_view Text)
{
    switch (Encoding) {
    case ProfileEncoding::Bytes: return std::string(Text);
    case ProfileEncoding::Utf8WithMark: return std::string(kUtf8Mark).append(Text);
    case ProfileEncoding::Utf16Le: break;
    }
    const std::u16string units = Utf8ToUtf16(Text);
    std::string bytes(kUtf16LeMark);
    bytes.reserve(bytes.size() + 2 * units.size());
    for (const char16_t unit : units) {
        bytes += char(unit & 0xff);
        bytes += char(unit >> 8);
    }
    return bytes;
}
