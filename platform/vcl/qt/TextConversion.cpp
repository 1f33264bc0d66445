/*
 * Walks the text once in each direction, character by character. ToQString gives a byte that
 * starts no usable character a code unit of its own, so a lone 0xE9 becomes U+EFE9. FromQString
 * subtracts the base to restore that byte and writes all other units as UTF-8.
 */
#include "TextConversion.h"

#include <string_view>

#include "Unicode.h"

namespace {

constexpr char32_t kRawByteBase = 0xEF00; // byte b (0x80..0xFF) shows as U+EF00 + b
constexpr char32_t kReplacement = 0xFFFD;

bool IsRawByteCodePoint(char32_t C) { return C >= kRawByteBase + 0x80 && C <= kRawByteBase + 0xFF; }

} // namespace

QString ToQString(const AnsiString& Text)
{
    QString out;
    out.reserve(qsizetype(Text.size()));
    for (size_t at = 0; at < Text.size();) {
        const auto lead = static_cast<unsigned char>(Text[at]);
        if (lead < 0x80) {
            out += QChar(char16_t(lead));
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = Unicode::DecodeUtf8(std::string_view(Text).substr(at), codePoint);
        // A surrogate's bytes are no UTF-8 character.
        if (length == 0 || Unicode::IsSurrogate(codePoint) || IsRawByteCodePoint(codePoint)) {
            // Only one byte is consumed, so the next is tried afresh: EE BE 80, the UTF-8 of
            // U+EF80, becomes U+EFEE, U+EFBE, U+EF80 and returns as the same three bytes.
            out += QChar(char16_t(kRawByteBase + lead));
            ++at;
            continue;
        }
        const char32_t units[1] = {codePoint};
        out += QString::fromUcs4(units, 1);
        at += length;
    }
    return out;
}

AnsiString FromQString(const QString& Text)
{
    AnsiString out;
    out.reserve(size_t(Text.size()));
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t unit = Text[i].unicode();
        if (IsRawByteCodePoint(unit)) {
            out += char(unit - kRawByteBase);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            Unicode::AppendUtf8(out, QChar::surrogateToUcs4(unit, Text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // UTF-8 cannot carry half a pair; ToQString never makes one, so its own output is
            // unaffected.
            Unicode::AppendUtf8(out, kReplacement);
        } else {
            Unicode::AppendUtf8(out, unit);
        }
    }
    return out;
}
