/*
 * Splits UTF-8 bytes into terminal cells, one character or one invalid byte at a time.
 * MeasureCells walks a line through DecodeCell, and the decoder class offers both behind the
 * TCellDecoder interface. No call leaves state behind for the next.
 */
#include "TTerminalCell.h"

namespace {

bool IsContinuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

bool IsWide(char32_t Code)
{
    // The East Asian wide and full-width blocks a terminal gives two cells.
    return (Code >= 0x1100 && Code <= 0x115F) || (Code >= 0x2E80 && Code <= 0x303E) ||
           (Code >= 0x3041 && Code <= 0x33FF) || (Code >= 0x3400 && Code <= 0x4DBF) ||
           (Code >= 0x4E00 && Code <= 0x9FFF) || (Code >= 0xA000 && Code <= 0xA4CF) ||
           (Code >= 0xAC00 && Code <= 0xD7A3) || (Code >= 0xF900 && Code <= 0xFAFF) ||
           (Code >= 0xFE30 && Code <= 0xFE4F) || (Code >= 0xFF00 && Code <= 0xFF60) ||
           (Code >= 0xFFE0 && Code <= 0xFFE6) || (Code >= 0x1F300 && Code <= 0x1F64F) ||
           (Code >= 0x1F900 && Code <= 0x1F9FF) || (Code >= 0x20000 && Code <= 0x3FFFD);
}

class TUtf8Cells final : public TCellDecoder {
public:
    size_t Decode(std::string_view Bytes, size_t Pos, TTerminalCell& Cell) const override
    {
        return DecodeCell(Bytes, Pos, Cell);
    }
    TCellCount Measure(std::string_view Bytes) const override { return MeasureCells(Bytes); }
};

} // namespace

size_t DecodeCell(std::string_view Bytes, size_t Pos, TTerminalCell& Cell)
{
    const auto lead = static_cast<unsigned char>(Bytes[Pos]);
    Cell.Width = 1;
    if (lead < 0x80) {
        Cell.Code = lead;
        Cell.Kind = IsControlCode(lead) ? TCellKind::Control : TCellKind::Text;
        return 1;
    }
    size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms, and F5 upward would pass U+10FFFF; like stray
    // continuation bytes they keep length 0 and end as Invalid.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    }
    // The length is checked before the loop reads ahead, so a character cut off by the end of
    // Bytes is invalid.
    bool valid = length != 0 && Pos + length <= Bytes.size();
    for (size_t i = 1; valid && i < length; ++i) {
        const auto next = static_cast<unsigned char>(Bytes[Pos + i]);
        valid = IsContinuation(next);
        // Each byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // An overlong form falls below least: E0 80 80 gives 0, under 0x800. Only the lead byte is
    // consumed, so decoding resumes at the very next byte.
    if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        Cell.Code = lead;
        Cell.Kind = TCellKind::Invalid;
        return 1;
    }
    Cell.Code = code;
    Cell.Kind = IsControlCode(code) ? TCellKind::Control : TCellKind::Text;
    Cell.Width = IsWide(code) ? 2 : 1;
    return length;
}

TCellCount MeasureCells(std::string_view Bytes)
{
    TCellCount count;
    TTerminalCell cell;
    for (size_t pos = 0; pos < Bytes.size();) {
        // An ASCII byte takes one cell, control codes included, so it needs no decoding.
        if (static_cast<unsigned char>(Bytes[pos]) < 0x80) {
            ++count.Cells, ++pos;
            continue;
        }
        pos += DecodeCell(Bytes, pos, cell);
        count.Cells += cell.Width;
        count.AnyWide = count.AnyWide || cell.Width > 1;
    }
    return count;
}

const TCellDecoder& Utf8Cells()
{
    static const TUtf8Cells decoder;
    return decoder;
}
