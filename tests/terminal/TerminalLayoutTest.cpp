// The terminal area's grid without a window: columns and rows for an area and a cell, the rows that
// show (wrapped, following the last line, one partly shown on top once they overflow) and where
// each cell lies.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TTerminalLayout.h"

namespace {

// Three bytes in UTF-8 but two cells wide. The rows expected below count bytes, so after nine
// letters this character and a "y" make the row from 9 to 13, though they fill only three cells.
const std::string kWide = "\xe4\xb8\xad"; // U+4E2D, two cells
const std::string kAcute = "\xcc\x81";    // a combining mark
const std::string kBom = "\xef\xbb\xbf";  // shows nothing
// Built from kAcute, so it must stay below it: constants at namespace scope in one file are
// initialised in the order they are defined. The 300 marks are 600 bytes, which is why "a", the
// marks and "b" make one row that ends at byte 602.
const std::string kAcutes300 = [] {
    std::string marks;
    for (int i = 0; i < 300; ++i) marks += kAcute;
    return marks;
}();

// Each case builds a fresh store and layout, then compares the grid size, the rows shown and the
// top of the first one. The checks after that tie CellRect and TextArea to the same numbers, so
// the geometry cannot drift from the list of rows.
TEST(TerminalLayout, ShowsTheLastRowsThatFitWrappedAtTheColumns)
{
    struct Case {
        const char* what;
        // The area inside the frame, in pixels, with Right and Bottom exclusive. It need not start
        // at zero, which catches a layout that forgets to add its origin.
        TPixelRect inside;
        int cellWidth, rowHeight;
        std::vector<std::string> lines; // none: an empty store
        // The whole cells that fit, never less than one: a width of 3 less two margins of 2 is
        // negative and still gives one column, and a height of 10 with rows of 16 gives one row.
        int columns, visibleRows;
        // Line index, first byte and the byte after the last. A fourth number, where given, counts
        // the blanks of the row's first tab that earlier rows already showed.
        std::vector<TTerminalRow> shown;
        // The area's top while the rows fit. Once they overflow, it is the area's bottom less the
        // height of the shown rows, so it may be negative: 65 - 80 = -15 for five rows of 16.
        int firstRowTop;
    };
    // 84 x 64 inside a frame of 1: 80 pixels between the margins, 10 cells of 8, 4 rows of 16.
    const TPixelRect area{1, 1, 85, 65};
    // When the rows overflow, one more than visibleRows is expected. At a height of 72, four whole
    // rows of 16 fit and five are shown, the top one with only its lower 8 pixels inside the area.
    const std::vector<Case> cases = {
        {"an empty store", area, 8, 16, {}, 10, 4, {}, 1},
        {"one empty line", area, 8, 16, {""}, 10, 4, {{0, 0, 0}}, 1},
        {"short lines hang from the top", area, 8, 16, {"abc", "de"}, 10, 4, {{0, 0, 3}, {1, 0, 2}}, 1},
        {"a line of exactly the columns is one row", area, 8, 16, {std::string(10, 'x')}, 10, 4, {{0, 0, 10}}, 1},
        {"a long line wraps at the columns",
         area,
         8,
         16,
         {std::string(25, 'x')},
         10,
         4,
         {{0, 0, 10}, {0, 10, 20}, {0, 20, 25}},
         1},
        {"four rows fill the area",
         area,
         8,
         16,
         {"a", "b", "c", "d"},
         10,
         4,
         {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}},
         1},
        {"a fifth row lies whole above the area, the last on its bottom",
         area,
         8,
         16,
         {"a", "b", "c", "d", "e", "f"},
         10,
         4,
         {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}},
         65 - 80},
        {"half a row more: the top row partly shown",
         {1, 1, 85, 73},
         8,
         16,
         {std::string(35, 'x'), "y", "z"},
         10,
         4,
         {{0, 10, 20}, {0, 20, 30}, {0, 30, 35}, {1, 0, 1}, {2, 0, 1}},
         73 - 80},
        {"the rows of one line, the oldest of them cut",
         {0, 0, 44, 40},
         10,
         20,
         {std::string(100, 'x')},
         4,
         2,
         {{0, 88, 92}, {0, 92, 96}, {0, 96, 100}},
         40 - 60},
        {"a wide character that would straddle the edge begins the next row",
         area,
         8,
         16,
         {std::string(9, 'x') + kWide + "y"},
         10,
         4,
         {{0, 0, 9}, {0, 9, 13}},
         1},
        {"a mark at the edge stays with its letter",
         area,
         8,
         16,
         {std::string(9, 'x') + "e" + kAcute + "y"},
         10,
         4,
         {{0, 0, 12}, {0, 12, 13}},
         1},
        {"the blanks of a tab at the last column go on at the next row's start",
         area,
         8,
         16,
         {std::string(9, 'x') + "\ty"},
         10,
         4,
         {{0, 0, 10}, {0, 9, 11, 1}},
         1},
        {"300 marks take no cell", area, 8, 16, {"a" + kAcutes300 + "b"}, 10, 4, {{0, 0, 602}}, 1},
        {"a line of nothing but a byte-order mark", area, 8, 16, {kBom}, 10, 4, {{0, 0, 3}}, 1},
        {"a cell that does not divide the area",
         {5, 3, 84, 93},
         7,
         15,
         {"abcdefghijk"},
         10,
         6,
         {{0, 0, 10}, {0, 10, 11}},
         3},
        {"narrower than the margins: one column",
         {0, 0, 3, 64},
         8,
         16,
         {"abc"},
         1,
         4,
         {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}},
         0},
        {"lower than a row: one row and one above it",
         {0, 0, 84, 10},
         8,
         16,
         {"a", "b", "c"},
         10,
         1,
         {{1, 0, 1}, {2, 0, 1}},
         10 - 32},
        {"no cell size yet counts as one pixel", {0, 0, 9, 3}, 0, 0, {"abcdefg"}, 5, 3, {{0, 0, 5}, {0, 5, 7}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLineStore store;
        for (const std::string& line : c.lines) store.Add(line);
        // The layout is given the store's address, so the store is declared first and outlives it.
        const TTerminalLayout layout(c.inside, c.cellWidth, c.rowHeight, &store);
        EXPECT_EQ(layout.Columns(), c.columns);
        EXPECT_EQ(layout.VisibleRows(), c.visibleRows);
        EXPECT_EQ(layout.ShownRows(), c.shown);
        EXPECT_EQ(layout.FirstRowTop(), c.firstRowTop);
        // The text area keeps the margins and the cells start on its left edge.
        const TPixelRect area = layout.TextArea();
        EXPECT_EQ(area.Left, c.inside.Left + TTerminalLayout::kMargin);
        // The right edge never passes the left one: for the area 3 wide, the left is 2 and the
        // right would be 1, so the text area is empty rather than of negative width.
        EXPECT_EQ(area.Right, std::max(area.Left, c.inside.Right - TTerminalLayout::kMargin));
        EXPECT_EQ(area.Top, c.inside.Top);
        EXPECT_EQ(area.Bottom, c.inside.Bottom);
        // Without shown rows there is no last row, and size() - 1 would ask for row -1.
        if (!c.shown.empty()) {
            // CellRect counts rows from the first one shown, not from the start of the store.
            const TPixelRect last = layout.CellRect(0, int(c.shown.size()) - 1);
            // Rows that fit hang from the top, so the last one need not touch the bottom edge;
            // only an overflow pins it there.
            const bool overflow = int(c.shown.size()) * layout.RowHeight() > area.Height();
            if (overflow) {
                EXPECT_EQ(last.Bottom, area.Bottom) << "the newest row ends on the bottom edge";
            }
            EXPECT_EQ(layout.CellRect(0, 0).Top, c.firstRowTop);
        }
    }
}

// The cells of the shown rows as text: a tab's blanks as '_', one a cell; a wide character once.
std::vector<std::string> ShownCells(const TLineStore& Store, const TTerminalLayout& Layout)
{
    // One string for each shown row, so a wrong wrap shows up as readable text in a failed test.
    std::vector<std::string> rows;
    std::vector<TTerminalCell> cells;
    for (const TTerminalRow& row : Layout.ShownRows()) {
        // The vector is reused from row to row, so this relies on RowCells replacing what the last
        // row left in it.
        Store.RowCells(row, Layout.Columns(), cells);
        std::string text;
        for (const TTerminalCell& cell : cells) {
            // Tested before the code, so that a tab is drawn by its width. The widths cover only
            // the blanks on this row: a tab at column 9 of 10 gives one '_' here and six on the
            // next row.
            if (cell.Kind == TCellKind::Tab)
                text.append(cell.Width, '_');
            else if (cell.Code < 0x80)
                text += char(cell.Code);
            else
                text += cell.Width == 2 ? "WW" : "?";
        }
        rows.push_back(text);
    }
    return rows;
}

// A tab stands for blanks up to the next stop (every eight cells from the line's start); they fill
// a row and go on at the start of the next, as typed blanks would.
TEST(TerminalLayout, TabsAdvanceToTheNextStopAndWrapAsBlanks)
{
    struct Case {
        const char* what;
        int columns;
        std::string line;
        std::vector<std::string> cells;
        std::vector<TTerminalRow> shown;
    };
    // A cell left empty because a wide character did not fit is not counted towards the tab stops.
    // With 9 columns, the wide character after "a" and a tab takes cells 8 and 9 of the line, so
    // the next tab fills 10 to 15: six blanks.
    const std::vector<Case> cases = {
        {"a tab at the start", 10, "\tab", {"________ab"}, {{0, 0, 3}}},
        {"a tab in the middle", 10, "ab\tc", {"ab______c"}, {{0, 0, 4}}},
        {"the module's address, mask and gateway",
         40,
         "192.168.1.57\t255.255.255.0\t192.168.1.1",
         {"192.168.1.57____255.255.255.0___192.168.", "1.1"},
         {{0, 0, 35}, {0, 35, 38}}},
        {"a tab at the last column", 10, "123456789\tz", {"123456789_", "______z"}, {{0, 0, 10}, {0, 9, 11, 1}}},
        {"a tab that ends on the row's end, then text",
         16,
         "12345678\tz",
         {"12345678________", "z"},
         {{0, 0, 9}, {0, 9, 10}}},
        {"a tab after a full row begins the next",
         8,
         "12345678\tz",
         {"12345678", "________", "z"},
         {{0, 0, 8}, {0, 8, 9}, {0, 9, 10}}},
        {"two tabs in a row", 10, "a\t\tb", {"a_________", "______b"}, {{0, 0, 3}, {0, 2, 4, 2}}},
        {"a line of nothing but a tab", 10, "\t", {"________"}, {{0, 0, 1}}},
        {"a tab wider than the row takes several",
         3,
         "\tx",
         {"___", "___", "__x"},
         {{0, 0, 1}, {0, 0, 1, 3}, {0, 0, 2, 6}}},
        {"a wide character after a tab", 10, "abcdef\t" + kWide, {"abcdef__WW"}, {{0, 0, 10}}},
        {"a wide character that straddles the edge after a tab",
         9,
         "a\t" + kWide + "\tb",
         {"a_______", "WW______b"},
         {{0, 0, 2}, {0, 2, 7}}},
        {"a mark after a tab takes no cell", 10, "a\t" + kAcute + "b", {"a_______?b"}, {{0, 0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLineStore store;
        store.Add(c.line);
        // The width is worked back from the columns wanted: 10 columns give 10 * 8 plus both
        // margins. The height holds ten rows, more than any case here needs, so no row is cut off
        // the top.
        const TTerminalLayout layout({0, 0, c.columns * 8 + 2 * TTerminalLayout::kMargin, 160}, 8, 16, &store);
        // The rest is only meaningful at this wrapping width, so a mismatch ends the test.
        ASSERT_EQ(layout.Columns(), c.columns);
        EXPECT_EQ(ShownCells(store, layout), c.cells);
        EXPECT_EQ(layout.ShownRows(), c.shown);
        // The store counts rows on its own, without the layout, and must agree with the rows
        // shown. Its total is the same number because it holds a single line.
        EXPECT_EQ(store.Rows(0, c.columns), c.cells.size());
        EXPECT_EQ(store.TotalRows(c.columns), c.cells.size());
        EXPECT_EQ(store.Line(0), c.line) << "the tab stays in the line";
    }
}

TEST(TerminalLayout, NoStoreShowsNoRows)
{
    const TTerminalLayout layout({0, 0, 84, 64}, 8, 16, nullptr);
    // Columns and rows come from the area and the cell size alone, so they are known before there
    // is any text: (84 - 4) / 8 = 10 and 64 / 16 = 4.
    EXPECT_EQ(layout.Columns(), 10);
    EXPECT_EQ(layout.VisibleRows(), 4);
    EXPECT_TRUE(layout.ShownRows().empty());
    EXPECT_EQ(layout.FirstRowTop(), 0);
}

TEST(TerminalLayout, CellsAreWholePixelsOnTheGridOfTheShownRows)
{
    TLineStore store;
    for (int i = 0; i < 10; ++i) store.Add("line");
    // 4.5 rows of 16 high in a frame of 2: the first of the 5 rows shown starts 8 above the area.
    const TTerminalLayout layout({2, 2, 86, 74}, 8, 16, &store);
    // The bottom edge 74 less five rows of 16 is -6. The rectangles below are all measured from
    // this top, so the test stops if it is wrong.
    ASSERT_EQ(layout.FirstRowTop(), 2 - 8);
    struct Case {
        int column, row, width;
        TPixelRect rect;
    };
    // Left is 2 + 2 + 8 * column and top is -6 + 16 * row. Column 3 of row 2, two cells wide,
    // therefore runs from 28 to 44 and from 26 to 42. Column 10 is not clamped: it starts at 84,
    // the right edge of the text area.
    const std::vector<Case> cases = {
        {0, 0, 1, {4, -6, 12, 10}},   {1, 0, 1, {12, -6, 20, 10}},
        {9, 4, 1, {76, 58, 84, 74}},  {3, 2, 2, {28, 26, 44, 42}}, // a wide character's two cells
        {10, 4, 1, {84, 58, 92, 74}},                              // just after the last column: where a caret stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << "," << c.row << " x" << c.width);
        EXPECT_EQ(layout.CellRect(c.column, c.row, c.width), c.rect);
    }
}

} // namespace
