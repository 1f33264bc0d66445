#pragma once
// One cell of the terminal area's grid, and how a line's bytes become cells. The terminal font is
// monospaced, so laying out a row is counting cells. Bytes are the system's code page: UTF-8 on
// Linux, the ANSI code page on Windows (its decoder lives with the Windows backend).
// A character of zero width (a combining mark, a zero-width space or joiner, the byte-order mark)
// takes no cell: a painter draws it with the cell before it, and a row never ends between them.
// Every function: any thread (pure).

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TCellKind : uint8_t {
    Text,    // Code is a printable character
    Control, // Code is a control character (below 32, 127, or 128 to 159), shown as a mark
    // Code is a tab: blank cells up to the next tab stop. A decoder gives it Width 1; the line
    // store lays it out, since how far it reaches depends on where it stands.
    Tab,
    Invalid, // Code is a byte that begins no valid UTF-8 character, shown as a replacement mark
    // Code is a combining mark at the start of its line, with no character to go with: it takes a
    // cell of its own and is shown on a dotted circle, as the mark alone is shown in print.
    LoneMark,
};

struct TTerminalCell {
    char32_t Code = 0;
    TCellKind Kind = TCellKind::Text;
    // 2 for the wide East Asian characters, which take two cells; 0 for a character of zero width,
    // which shows with the cell before it.
    uint8_t Width = 1;

    bool operator==(const TTerminalCell&) const = default;
};

// Decodes the character that starts at Bytes[Pos] (Pos < Bytes.size()) into Cell and returns the
// number of bytes it takes, at least 1. A byte that is not the start of a complete, shortest-form
// UTF-8 character of at most U+10FFFF (surrogates excluded) is one Invalid cell of its own.
// Bytes is the whole line (Pos 0 its start), so that a mark can tell whether a cell comes before.
size_t DecodeCell(std::string_view Bytes, size_t Pos, TTerminalCell& Cell);

// Tab stops are every kTabStop cells of a line, counted from its first cell as on one endless row,
// so a tab's blanks wrap as a run of blanks would.
constexpr size_t kTabStop = 8;
// The cells a tab takes that stands at Column of its line's endless row: 1 to kTabStop.
constexpr size_t TabCells(size_t Column) { return kTabStop - Column % kTabStop; }

// Whether Code is a control character: C0, DEL or C1.
inline bool IsControlCode(char32_t Code) { return Code < 0x20 || (Code >= 0x7F && Code < 0xA0); }

enum class TZeroWidth : uint8_t {
    None,
    Mark,   // a combining mark (general category Mn or Me), drawn over or under its cell
    Format, // a format character that shows nothing (U+200B to U+200F, U+FEFF, ...)
};
// Whether Code is a character of zero width, and which kind.
TZeroWidth ZeroWidthOf(char32_t Code);

// The cell of character Code, which takes Width cells where it takes any (2 for a wide one, as
// its decoder finds), at the start of its line or after a cell: a control character is a Control
// cell, a character of zero width takes none, but a combining mark that begins its line is a
// LoneMark cell of its own.
TTerminalCell CharacterCell(char32_t Code, uint8_t Width, bool BeginsLine);

// The cell of a byte below 0x80, the same in every code page.
inline TTerminalCell AsciiCell(unsigned char Byte)
{
    if (Byte == '\t') return {U'\t', TCellKind::Tab, 1};
    return {Byte, IsControlCode(Byte) ? TCellKind::Control : TCellKind::Text, 1};
}

// The letter a control character is known by (caret notation: M for CR, ? for DEL), drawn on its
// mark; the C1 controls take the letter of their C0 twin.
inline char32_t MarkLetter(char32_t Code) { return Code == 0x7F ? U'?' : U'@' + (Code & 0x1F); }

// The cells that the bytes (a whole line) take on one endless row, tabs up to their stops, and
// whether a character among them is wide.
struct TCellCount {
    size_t Cells = 0;
    bool AnyWide = false;
};
TCellCount MeasureCells(std::string_view Bytes);

// The number of cells that the bytes take on one endless row.
inline size_t CountCells(std::string_view Bytes) { return MeasureCells(Bytes).Cells; }

// How the bytes of one code page become cells; a line store lays out and paints its lines with
// one. Decode and Measure follow the rules of DecodeCell and MeasureCells for that code page.
// Every method: any thread (a decoder does not change once made).
class TCellDecoder {
public:
    TCellDecoder() = default;
    TCellDecoder(const TCellDecoder&) = delete;
    TCellDecoder& operator=(const TCellDecoder&) = delete;
    virtual ~TCellDecoder() = default;

    virtual size_t Decode(std::string_view Bytes, size_t Pos, TTerminalCell& Cell) const = 0;
    virtual TCellCount Measure(std::string_view Bytes) const = 0;
};

// The cells of a line with tabs in it, counted cell by cell through Decoder's Decode: how a
// decoder's Measure counts a line that holds a tab.
TCellCount MeasureWithTabs(const TCellDecoder& Decoder, std::string_view Bytes);

// Whether the bytes hold a tab (the same byte in every code page, never part of another character).
inline bool HasTab(std::string_view Bytes) { return Bytes.find('\t') != std::string_view::npos; }

// DecodeCell and MeasureCells as a decoder, for UTF-8 bytes. Any thread.
const TCellDecoder& Utf8Cells();
