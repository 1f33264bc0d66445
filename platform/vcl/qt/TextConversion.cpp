#include "TextConversion.h"

namespace {

constexpr char32_t kRawByteBase = 0xEF00; // byte b (0x80..0xFF) shows as U+EF00 + b
constexpr char32_t kReplacement = 0xFFFD;

bool IsRawByteCodePoint(char32_t C) { return C >= kRawByteBase + 0x80 && C <= kRawByteBase + 0xFF; }

bool IsContinuation(unsigned char B) { return (B & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at Text[At], and its code point; 0 when the bytes there
// are no valid sequence (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut off).
size_t DecodeSequence(const AnsiString& Text, size_t At, char32_t& CodePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(Text[At + i]); };
    const unsigned char lead = byte(0);
    const size_t left = Text.size() - At;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        CodePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        CodePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        CodePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuation(byte(i))) return 0;
        CodePoint = (CodePoint << 6) | (byte(i) & 0x3F);
    }
    return length;
}

void AppendUtf8(AnsiString& Out, char32_t C)
{
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18));
        Out += char(0x80 | ((C >> 12) & 0x3F));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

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
        const size_t length = DecodeSequence(Text, at, codePoint);
        if (length == 0 || IsRawByteCodePoint(codePoint)) {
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
            AppendUtf8(out, QChar::surrogateToUcs4(unit, Text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}
