#pragma once
// The cells of text in a Windows code page, as the terminal area lays out and paints the program's
// 8-bit strings (the system's ANSI code page). Each byte of a single-byte code page is one cell:
// below 32 and 127 a control, 128 to 159 a control only where the code page gives a C1 control
// there and no character, a byte the code page does not define an invalid cell. A character of
// several bytes (the East Asian code pages) takes two cells, as the system's console shows it.
// A character of zero width takes none, as in UTF-8; a few code pages hold such characters: the
// Vietnamese tone marks of 1258, the Hebrew points of 1255, the Arabic vowel signs and joiners of
// 1256, the Thai vowel and tone marks of 874.
// Every method: any thread (the decoder does not change once made).

#include <windows.h>

#include <array>

#include "TTerminalCell.h"

class TCodePageCells final : public TCellDecoder {
public:
    // The decoder for CodePage as the system converts it; where the system lacks the code page,
    // every byte from 128 up is an invalid cell.
    explicit TCodePageCells(UINT CodePage);

    size_t Decode(std::string_view Bytes, size_t Pos, TTerminalCell& Cell) const override;
    TCellCount Measure(std::string_view Bytes) const override;

    // The decoder of the system's ANSI code page, made on first use; UTF-8's where that is the
    // code page.
    static const TCellDecoder& System();

private:
    UINT codePage_;
    UINT maxCharSize_ = 1;
    // Each byte on its own; a byte that begins a character of several bytes is marked instead.
    std::array<TTerminalCell, 256> single_{};
    std::array<bool, 256> starts_{};
    bool anyZeroWidth_ = false;
};
