#pragma once
// The text a screen reader gets of a terminal area, the same for every toolkit: each line as the
// area paints it, in UTF-16 (a control character as its control picture, such as U+240D for a
// carriage return; a byte that begins no character as U+FFFD; a mark that begins its line on a
// dotted circle), and no more of the store than kMaxUnits, the newest lines first to be kept.
// Reads the store: the thread that owns it. Everything else: any thread (pure).

#include <cstddef>
#include <string>
#include <vector>

#include "TLineStore.h"

class TReaderText {
public:
    // The most text a reader is offered at once: 256 KiB of UTF-16, about 1,600 lines of 80
    // characters, several screens' worth more than the area shows. A reader may ask for the whole
    // text after every change, which for the whole store (up to 64 MiB) would stall the window.
    static constexpr size_t kMaxUnits = size_t(128) << 10;

    // The UTF-16 code units the text of Cell takes (0 to 3).
    static size_t Units(const TTerminalCell& Cell);
    // Appends the text of Cells, left to right.
    static void Append(std::u16string& Text, const std::vector<TTerminalCell>& Cells);
    // Appends the text of line Index (< Store.Count()); Cells is room to work in.
    static void AppendLine(std::u16string& Text, const TLineStore& Store, size_t Index,
                           std::vector<TTerminalCell>& Cells);
    // The kept lines a reader is offered, joined by Separator: the last ones that fit kMaxUnits
    // together, and of a last line that alone does not fit, its end.
    static std::u16string Offered(const TLineStore& Store, std::u16string_view Separator);
};
