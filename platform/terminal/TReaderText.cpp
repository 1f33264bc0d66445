/*
 * Turns stored lines into UTF-16 for a screen reader. Offered walks the store from its newest line
 * back, has AppendLine decode each line into cells and Append spell them out, and stops at
 * kMaxUnits. The lines gathered are then joined oldest first.
 */
#include "TReaderText.h"

#include <algorithm>
#include <limits>

#include "Unicode.h"

namespace {

void AppendCode(std::u16string& Text, char32_t Code) { Unicode::AppendUtf16(Text, Code); }

size_t CodeUnits(char32_t Code) { return Code >= 0x10000 ? 2 : 1; }

// What the area paints for a control character, as a reader can say it.
char32_t ControlPicture(char32_t Code)
{
    // The control pictures lie in code order from U+2400, so 0x0D gives U+240D.
    if (Code < 0x20) return U'\u2400' + Code;
    if (Code == 0x7F) return U'\u2421';
    return U'\uFFFD';
}

constexpr char32_t kDottedCircle = U'\u25CC';

} // namespace

// Must agree with Append case by case: a lone mark beyond U+FFFF takes 3, one for the dotted
// circle and two for its surrogate pair.
size_t TReaderText::Units(const TTerminalCell& Cell)
{
    switch (Cell.Kind) {
    case TCellKind::Text: return CodeUnits(Cell.Code);
    case TCellKind::Control:
    case TCellKind::Tab:
    case TCellKind::Invalid: return 1;
    case TCellKind::LoneMark: return 1 + CodeUnits(Cell.Code);
    }
    return 0;
}

void TReaderText::Append(std::u16string& Text, const std::vector<TTerminalCell>& Cells)
{
    for (const TTerminalCell& cell : Cells) {
        switch (cell.Kind) {
        case TCellKind::Text: AppendCode(Text, cell.Code); break;
        case TCellKind::Control: AppendCode(Text, ControlPicture(cell.Code)); break;
        case TCellKind::Tab: AppendCode(Text, U'\t'); break; // read as the space it is
        case TCellKind::Invalid: AppendCode(Text, U'\uFFFD'); break;
        case TCellKind::LoneMark:
            AppendCode(Text, kDottedCircle);
            AppendCode(Text, cell.Code);
            break;
        }
    }
}

void TReaderText::AppendLine(std::u16string& Text, const TLineStore& Store, size_t Index,
                             std::vector<TTerminalCell>& Cells)
{
    // Laid out as a single row of the greatest width, so the area's wrapping leaves no trace in
    // the text.
    Store.RowCells({Index, 0, Store.Line(Index).size()}, std::numeric_limits<int>::max(), Cells);
    Append(Text, Cells);
}

std::u16string TReaderText::Offered(const TLineStore& Store, std::u16string_view Separator)
{
    // Newest first, each line read once: the lines are put in order at the end.
    std::vector<std::u16string> lines;
    std::vector<TTerminalCell> cells;
    size_t units = 0;
    for (size_t i = Store.Count(); i > 0; --i) {
        std::u16string line;
        AppendLine(line, Store, i - 1, cells);
        // The newest line needs no separator; an older one also pays for the separator between it
        // and the next.
        const size_t needed = line.size() + (lines.empty() ? 0 : Separator.size());
        if (units + needed > kMaxUnits) {
            if (lines.empty()) {
                // Its end, never from the middle of a surrogate pair.
                size_t cut = line.size() - kMaxUnits;
                // A cut that lands on a low surrogate moves one unit on, so the text can be one
                // unit short of kMaxUnits.
                if (cut < line.size() && line[cut] >= 0xDC00 && line[cut] <= 0xDFFF) ++cut;
                lines.push_back(line.substr(cut));
            }
            // Shorter lines further back are not tried, so the text has no gaps.
            break;
        }
        units += needed;
        lines.push_back(std::move(line));
    }
    std::u16string text;
    text.reserve(units);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line != lines.rbegin()) text.append(Separator);
        text.append(*line);
    }
    return text;
}
