/*
 * Turns bytes of a Windows code page into terminal cells, mostly by table lookup. The constructor
 * converts each byte alone and stores its cell, so decoding asks the system again only for bytes
 * that may begin a longer character. Measuring adds up the widths decoding gives, with shortcuts
 * for tabs and plain single-byte text.
 */
#include "TCodePageCells.h"

#include "Unicode.h"

namespace {

// The one character Bytes convert to (one UTF-16 unit or a surrogate pair), or 0 when they are
// not exactly one whole character of the code page.
char32_t OneCharacter(UINT CodePage, const char* Bytes, int Length)
{
    wchar_t units[4];
    const int count = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, Bytes, Length, units, 4);
    // A lone surrogate is no character, so it falls through to 0.
    if (count == 1 && !Unicode::IsSurrogate(units[0])) return units[0];
    if (count == 2 && Unicode::IsHighSurrogate(units[0]) && Unicode::IsLowSurrogate(units[1]))
        return Unicode::FromSurrogates(units[0], units[1]);
    return 0;
}

} // namespace

TCodePageCells::TCodePageCells(UINT CodePage) : codePage_(CodePage)
{
    CPINFO info{};
    if (GetCPInfo(CodePage, &info)) maxCharSize_ = info.MaxCharSize;
    for (unsigned byte = 0; byte < 256; ++byte) {
        TTerminalCell& cell = single_[byte];
        if (byte < 0x20 || byte == 0x7F) {
            cell = AsciiCell(static_cast<unsigned char>(byte));
            continue;
        }
        const char bytes[1] = {char(byte)};
        const char32_t code = byte < 0x80 ? char32_t(byte) : OneCharacter(CodePage, bytes, 1);
        if (code != 0) {
            cell = CharacterCell(code, 1, false);
            anyZeroWidth_ = anyZeroWidth_ || cell.Width == 0;
            continue;
        }
        cell = {byte, TCellKind::Invalid, 1};
        // The invalid cell stays as the fallback: only the bytes that follow tell a lead byte from
        // an undefined one.
        starts_[byte] = maxCharSize_ > 1;
    }
}

size_t TCodePageCells::Decode(std::string_view Bytes, size_t Pos, TTerminalCell& Cell) const
{
    const auto lead = static_cast<unsigned char>(Bytes[Pos]);
    Cell = single_[lead];
    // The table was built for a character inside a line; at position 0 a zero-width one needs its
    // cell made anew.
    if (Cell.Width == 0 && Pos == 0) Cell = CharacterCell(Cell.Code, 1, true);
    if (!starts_[lead]) return 1;
    // The shortest length that converts wins: in code page 932, 0x82 0xA0 gives U+3042 and returns
    // 2.
    for (size_t length = 2; length <= maxCharSize_ && Pos + length <= Bytes.size(); ++length) {
        const char32_t code = OneCharacter(codePage_, Bytes.data() + Pos, int(length));
        if (code != 0) {
            Cell = CharacterCell(code, 2, Pos == 0);
            return length;
        }
    }
    // Only the lead byte is consumed, so the byte after it is decoded afresh.
    return 1;
}

TCellCount TCodePageCells::Measure(std::string_view Bytes) const
{
    if (HasTab(Bytes)) return MeasureWithTabs(*this, Bytes);
    if (maxCharSize_ == 1 && !anyZeroWidth_) return {Bytes.size(), false};
    TCellCount count;
    TTerminalCell cell;
    for (size_t pos = 0; pos < Bytes.size();) {
        pos += Decode(Bytes, pos, cell);
        count.Cells += cell.Width;
        count.AnyWide = count.AnyWide || cell.Width > 1;
    }
    return count;
}

const TCellDecoder& TCodePageCells::System()
{
    if (GetACP() == CP_UTF8) return Utf8Cells();
    static const TCodePageCells decoder(GetACP());
    return decoder;
}
