#pragma once
// One cell of the terminal area's grid, and how a line's bytes become cells. The terminal font is
// monospaced, so laying out a row is counting cells. Bytes are the system's code page, UTF-8 here.
// Every function: any thread (pure).

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TCellKind : uint8_t {
    Text,    // Code is a printable character
    Control, // Code is a control character (below 32, 127, or 128 to 159), shown as a mark
    Invalid, // Code is a byte that begins no valid UTF-8 character, shown as a replacement mark
};

struct TTerminalCell {
    char32_t Code = 0;
    TCellKind Kind = TCellKind::Text;
    uint8_t Width = 1; // 2 for the wide East Asian characters, which take two cells

    bool operator==(const TTerminalCell&) const = default;
};

// Decodes the character that starts at Bytes[Pos] (Pos < Bytes.size()) into Cell and returns the
// number of bytes it takes, at least 1. A byte that is not the start of a complete, shortest-form
// UTF-8 character of at most U+10FFFF (surrogates excluded) is one Invalid cell of its own.
size_t DecodeCell(std::string_view Bytes, size_t Pos, TTerminalCell& Cell);

// The cells that the bytes take on one endless row, and whether a character among them is wide.
struct TCellCount {
    size_t Cells = 0;
    bool AnyWide = false;
};
TCellCount MeasureCells(std::string_view Bytes);

// The number of cells that the bytes take on one endless row.
inline size_t CountCells(std::string_view Bytes) { return MeasureCells(Bytes).Cells; }
