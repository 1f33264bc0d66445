/*
 * Turns a profile file's bytes into text that can be searched and spliced, and back. DecodeProfile
 * picks the encoding from the leading mark and strips it; EncodeProfile needs that same encoding
 * to restore the mark. UTF-16 passes through UTF-8 on the way, with lone surrogates kept as
 * three-byte sequences, so that unedited units come back the same.
 */
#include "ProfileEncoding.h"

#include "Unicode.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xef\xbb\xbf";
constexpr std::string_view kUtf16LeMark = "\xff\xfe";

} // namespace

std::string Utf16ToUtf8(std::u16string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char32_t unit = Text[i];
        // A high surrogate at the very end, or before anything but a low one, is encoded alone:
        // D800 becomes ED A0 80.
        if (Unicode::IsHighSurrogate(unit) && i + 1 < Text.size() && Unicode::IsLowSurrogate(Text[i + 1])) {
            Unicode::AppendUtf8(out, Unicode::FromSurrogates(unit, Text[i + 1]));
            ++i;
        } else {
            Unicode::AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view Text)
{
    std::u16string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        char32_t c = 0;
        size_t length = Unicode::DecodeUtf8(Text, c);
        // Taking a single byte keeps the loop moving: a stray E9 becomes U+00E9, and decoding
        // resumes at the next byte.
        if (length == 0) {
            c = static_cast<unsigned char>(Text.front());
            length = 1;
        }
        Unicode::AppendUtf16(out, c);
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
    // Rounding up gives an odd last byte its own unit with a zero high byte: three bytes make two
    // units.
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
