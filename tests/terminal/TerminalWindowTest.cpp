// The terminal area's window: its lines as its window text, as a multi-line edit control gives
// them (what screen readers and programs outside read); the cells of the system's code page; and
// the cells painted, marks, characters of zero width and wrapping included, also through the memo
// the form holds.

// Our names of the virtual keys come before the system's.
#include "TMemo.h"

#include "TCodePageCells.h"
#include "TLineStore.h"
#include "TTerminalView.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// 300 combining acute accents in UTF-8.
const std::string kMarks300 = [] {
    std::string marks;
    for (int i = 0; i < 300; ++i) marks += "\xcc\x81";
    return marks;
}();

// A terminal window showing lines, in a hidden popup window of its own.
class TerminalWindowFixture : public ::testing::Test {
protected:
    void MakeTerminal(int Width, int Height)
    {
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, Width, Height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        terminal = (new TTerminalView(parent))->Handle(); // owned by its window
        View().SetStore(&lines);
    }
    TTerminalView& View() const { return *TTerminalView::Of(terminal); }
    void TearDown() override
    {
        if (parent) DestroyWindow(parent);
    }

    TLineStore lines{TCodePageCells::System()};
    HWND parent = nullptr;
    HWND terminal = nullptr;
};

class TerminalWindowText : public TerminalWindowFixture {
protected:
    void SetUp() override { MakeTerminal(200, 100); }

    std::string Text(int BufferSize) const
    {
        std::string text(size_t(BufferSize), '#');
        const int copied = GetWindowTextA(terminal, text.data(), BufferSize);
        if (BufferSize > 0) {
            EXPECT_EQ(text[size_t(copied)], '\0') << "no terminating zero after the text";
        }
        text.resize(size_t(copied));
        return text;
    }
};

TEST_F(TerminalWindowText, IsTheLinesJoinedByCarriageReturnLineFeed)
{
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"nil"}, "nil"},
        {{"", ""}, "\r\n"},
        // A block of several lines from the module is one line with its carriage returns kept.
        {{"=wifi.sta.getip()", "nil\r>", "", "\xe9t\xe9"}, "=wifi.sta.getip()\r\nnil\r>\r\n\r\n\xe9t\xe9"},
    };
    for (const Case& c : cases) {
        TLineStore store;
        for (const std::string& line : c.lines) store.Add(line);
        View().SetStore(&store);
        EXPECT_EQ(GetWindowTextLengthA(terminal), int(c.text.size())) << c.text;
        EXPECT_EQ(Text(int(c.text.size()) + 1), c.text);
        View().SetStore(&lines);
    }
}

TEST_F(TerminalWindowText, IsCutToTheBuffer)
{
    lines.Add("first");
    lines.Add("second");
    EXPECT_EQ(Text(1), "");
    EXPECT_EQ(Text(6), "first");
    EXPECT_EQ(Text(7), "first\r");
    EXPECT_EQ(Text(100), "first\r\nsecond");
}

TEST_F(TerminalWindowText, IsEmptyOnceTheLinesHaveGone)
{
    lines.Add("kept by the memo");
    View().SetStore(nullptr);
    EXPECT_EQ(GetWindowTextLengthA(terminal), 0);
    EXPECT_EQ(Text(10), "");
}

// A picture of a window's client area.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first

    uint32_t At(int X, int Y) const { return pixels[size_t(Y) * size_t(width) + size_t(X)]; }
    // Any channel above half.
    bool Lit(int X, int Y) const
    {
        const uint32_t pixel = At(X, Y);
        return std::max({(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF}) > 127;
    }
};

// Where the terminal view of Window paints the Width cells from Column on of shown row Row now.
RECT CellRect(HWND Window, int Column, int Row, int Width = 1)
{
    const TPixelRect cell = TTerminalView::Of(Window)->Layout().CellRect(Column, Row, Width);
    return {cell.Left, cell.Top, cell.Right, cell.Bottom};
}

// What Window paints into a bitmap of its client area.
Picture Print(HWND Window)
{
    RECT client;
    GetClientRect(Window, &client);
    Picture picture{client.right, client.bottom, {}};
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)); // shows through wherever nothing is painted
    FillRect(dc, &client, red);
    DeleteObject(red);
    SendMessageA(Window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    picture.pixels.assign(first, first + size_t(picture.width) * size_t(picture.height));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return picture;
}

// The painted terminal area: WM_PRINTCLIENT into a memory bitmap, checked by regions of pixels (the
// faces differ between systems, so no glyph is compared with a picture of it).
class TerminalWindowPaint : public TerminalWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeTerminal(400, 300));
        font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Courier New");
        SendMessageA(terminal, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    void TearDown() override
    {
        TerminalWindowFixture::TearDown();
        if (font) DeleteObject(font);
    }

    // Sizes the text area to Columns whole cells and Rows rows, plus Extra pixels of height.
    void SizeGrid(int Columns, int Rows, int Extra = 0)
    {
        MoveWindow(terminal, 0, 0, 400, 300, FALSE);
        const TTerminalLayout layout = View().Layout();
        RECT window, client;
        GetWindowRect(terminal, &window);
        GetClientRect(terminal, &client);
        const int frameX = (window.right - window.left) - client.right;
        const int frameY = (window.bottom - window.top) - client.bottom;
        const int marginX = client.right - layout.TextArea().Width();
        MoveWindow(terminal, 0, 0, Columns * layout.CellWidth() + marginX + frameX,
                   Rows * layout.RowHeight() + Extra + frameY, FALSE);
    }

    Picture Render() const { return Print(terminal); }

    RECT Cell(int Column, int Row, int Width = 1) const { return CellRect(terminal, Column, Row, Width); }

    HFONT font = nullptr;
};

using K = TCellKind;

TEST(CodePageCells, EachByteOrCharacterIsItsCells)
{
    struct Case {
        UINT codePage;
        std::string bytes;
        TTerminalCell cell; // the first cell
        size_t length;      // the bytes it takes
    };
    const std::vector<Case> cases = {
        {1252, "a", {U'a', K::Text, 1}, 1},
        {1252, "\r\n", {0x0D, K::Control, 1}, 1},
        // A tab: the store gives it its cells, up to the next tab stop.
        {1252, "\t", {0x09, K::Tab, 1}, 1},
        {1252, std::string(1, '\0'), {0, K::Control, 1}, 1},
        {1252, "\x7f", {0x7F, K::Control, 1}, 1},
        // 128 to 159 hold characters in 1252, but for the few it leaves to the C1 controls.
        {1252, "\x80", {0x20AC, K::Text, 1}, 1},
        {1252, "\x9f", {0x0178, K::Text, 1}, 1},
        {1252, "\x81", {0x81, K::Control, 1}, 1},
        {1252, "\xe9\xe9", {0xE9, K::Text, 1}, 1},
        {1251, "\xc6", {0x0416, K::Text, 1}, 1},
        // Shift-JIS: a character of two bytes is two cells; a lead byte without its second byte
        // is an invalid cell of its own; the half-width forms are one byte and one cell.
        {932, "\x82\xa0x", {0x3042, K::Text, 2}, 2},
        {932, "\x82", {0x82, K::Invalid, 1}, 1},
        {932, "\x82 ", {0x82, K::Invalid, 1}, 1},
        {932, "\xb1", {0xFF71, K::Text, 1}, 1},
        {932, "\r", {0x0D, K::Control, 1}, 1},
        {932, "\t", {0x09, K::Tab, 1}, 1},
        // Code pages that hold characters of zero width: at a line's start a combining mark takes
        // a cell of its own, a joiner none.
        {1258, "\xec", {0x301, K::LoneMark, 1}, 1},
        {1255, "\xc8", {0x5B8, K::LoneMark, 1}, 1},
        {874, "\xe8", {0xE48, K::LoneMark, 1}, 1},
        {1256, "\x9e", {0x200D, K::Text, 0}, 1},
        // A code page the system lacks converts nothing beyond ASCII.
        {12345, "\xe9", {0xE9, K::Invalid, 1}, 1},
        {12345, "e", {U'e', K::Text, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codePage << " " << ::testing::PrintToString(c.bytes));
        const TCodePageCells decoder(c.codePage);
        TTerminalCell cell;
        EXPECT_EQ(decoder.Decode(c.bytes, 0, cell), c.length);
        EXPECT_EQ(cell, c.cell);
    }
}

TEST(CodePageCells, RowsAreLaidOutInTheSameCellsThatArePainted)
{
    const TCodePageCells shiftJis(932);
    TLineStore store(shiftJis);
    store.Add("ab\x82\xa0\x82\xa0");
    EXPECT_EQ(store.Cells(0), 6u);
    // A two-cell character that would straddle a row's end begins the next row.
    EXPECT_EQ(store.RowStarts(0, 3), (std::vector<size_t>{0, 2, 4}));
    EXPECT_EQ(store.Rows(0, 3), 3u);
    store.EraseLastCharacter(); // both bytes of the last character
    EXPECT_EQ(store.Line(0), "ab\x82\xa0");

    // In a single-byte code page every byte is one cell, also where UTF-8 would join them.
    const TCodePageCells western(1252);
    TLineStore bytes(western);
    bytes.Add("\xd0\x9f\xe4\xb8\xad\r");
    EXPECT_EQ(bytes.Cells(0), 6u);
    EXPECT_EQ(bytes.RowStarts(0, 4), (std::vector<size_t>{0, 4}));
    bytes.EraseLastCharacter();
    bytes.EraseLastCharacter();
    EXPECT_EQ(bytes.Line(0), "\xd0\x9f\xe4\xb8");
    // A tab takes the cells up to the next stop of eight, counted from the line's start; its
    // blanks wrap as blanks do.
    bytes.AppendToLast("\t\xe9");
    EXPECT_EQ(bytes.Cells(0), 9u);
    EXPECT_EQ(bytes.RowStarts(0, 6), (std::vector<size_t>{0, 4}));
    EXPECT_EQ(bytes.Rows(0, 6), 2u);
    store.AppendToLast("\t\x82\xa0");
    EXPECT_EQ(store.Cells(0), 10u);
    EXPECT_EQ(store.RowStarts(0, 4), (std::vector<size_t>{0, 4, 5}));
    EXPECT_EQ(store.Rows(0, 4), 3u);

    // A Vietnamese tone mark takes no cell and stays on the row of its letter.
    const TCodePageCells vietnamese(1258);
    TLineStore marks(vietnamese);
    marks.Add("ab\xec"
              "c\xec\xec");
    EXPECT_EQ(marks.Cells(0), 3u);
    EXPECT_EQ(marks.RowStarts(0, 2), (std::vector<size_t>{0, 3}));
    EXPECT_EQ(marks.Rows(0, 2), 2u);
    marks.EraseLastCharacter(); // one mark
    EXPECT_EQ(marks.Line(0), "ab\xec"
                             "c\xec");
}

TEST(CodePageCells, TheSystemDecoderIsTheAnsiCodePage)
{
    if (GetACP() == CP_UTF8) {
        EXPECT_EQ(&TCodePageCells::System(), &Utf8Cells());
        return;
    }
    const TCodePageCells ansi(GetACP());
    for (int byte = 0; byte < 256; ++byte) {
        const std::string bytes(1, char(byte));
        TTerminalCell mine, system;
        EXPECT_EQ(TCodePageCells::System().Decode(bytes, 0, system), ansi.Decode(bytes, 0, mine));
        EXPECT_EQ(system, mine) << byte;
    }
}

// How a cell looks once painted.
enum class Look {
    Empty,   // background only
    Glyph,   // a character in ink: some pixels lit, most not
    Block,   // a control byte: an ink block with its letter cut out
    Outline, // an invalid byte: a frame in ink, dark inside
};

void ExpectLook(const Picture& P, const RECT& Cell, Look Expected)
{
    const int width = Cell.right - Cell.left;
    const int height = Cell.bottom - Cell.top;
    const int midX = Cell.left + width / 2;
    const int midY = Cell.top + height / 2;
    int lit = 0;
    for (int y = Cell.top; y < Cell.bottom; ++y)
        for (int x = Cell.left; x < Cell.right; ++x) lit += P.Lit(x, y) ? 1 : 0;
    const double share = double(lit) / (width * height);
    switch (Expected) {
    case Look::Empty: EXPECT_EQ(lit, 0); break;
    case Look::Glyph:
        EXPECT_GT(share, 0.03);
        EXPECT_LT(share, 0.5);
        break;
    case Look::Block:
        EXPECT_GT(share, 0.5);
        EXPECT_LT(share, double(height - 2) / height) << "no letter cut out of the block";
        for (int x = Cell.left; x < Cell.right; ++x) {
            EXPECT_FALSE(P.Lit(x, Cell.top)) << "the block leaves the row's edges";
            EXPECT_FALSE(P.Lit(x, Cell.bottom - 1)) << "the block leaves the row's edges";
        }
        for (const int x : {Cell.left, Cell.right - 1}) {
            int column = 0;
            for (int y = Cell.top + 1; y < Cell.bottom - 1; ++y) column += P.Lit(x, y) ? 1 : 0;
            EXPECT_GT(column, 0) << "the block fills the cell's width";
        }
        break;
    case Look::Outline:
        EXPECT_TRUE(P.Lit(Cell.left + 1, midY));
        EXPECT_TRUE(P.Lit(Cell.right - 2, midY));
        EXPECT_TRUE(P.Lit(midX, Cell.top + 2));
        EXPECT_TRUE(P.Lit(midX, Cell.bottom - 3));
        EXPECT_FALSE(P.Lit(midX, midY));
        EXPECT_FALSE(P.Lit(Cell.left, midY));
        break;
    }
}

// A cell as the table expects it: its look and how many cells it takes.
struct Shown {
    Look look;
    int width = 1;
};

TEST_F(TerminalWindowPaint, PaintsEachCellAsItsKindAndWrapsAsTheStoreLaysOut)
{
    struct Case {
        const char* what;
        UINT codePage;
        std::string line;
        std::vector<std::vector<Shown>> rows; // top to bottom, left to right; the rest is empty
    };
    constexpr Look G = Look::Glyph, B = Look::Block, O = Look::Outline, E = Look::Empty;
    const std::vector<Case> cases = {
        {"controls among text, a tab blanks to the next stop",
         1252,
         "a\rb\x01"
         "c\td\x7f",
         {{{G}, {B}, {G}, {B}, {G}, {E, 3}, {G}, {B}}}},
        {"a tab at the start", 1252, "\tx", {{{E, 8}, {G}}}},
        {"a tab at the last column goes on at the next row's start",
         1252,
         std::string(9, 'x') + "\ty",
         {std::vector<Shown>(9, {G}), {{E, 6}, {G}}}},
        {"two tabs in a row", 1252, "a\t\tb", {{{G}, {E, 7}, {E, 2}}, {{E, 6}, {G}}}},
        {"a tab after a character of two cells", 932, "\x82\xa0\tx", {{{G, 2}, {E, 6}, {G}}}},
        {"a C1 control and the characters around it", 1252, "\x80\x81\x9f \x9d", {{{G}, {B}, {G}, {E}, {B}}}},
        {"an invalid UTF-8 byte", CP_UTF8, "x\xffy", {{{G}, {O}, {G}}}},
        {"a lead byte without its second", 932, "x\x82 \x82", {{{G}, {O}, {E}, {O}}}},
        {"a character of two cells", 932, "\x82\xa0x\r", {{{G, 2}, {G}, {B}}}},
        {"a long line wraps at the grid's last column",
         1252,
         std::string(11, '\x01'),
         {std::vector<Shown>(10, {B}), {{B}}}},
        {"a two-cell character at the edge begins the next row",
         932,
         std::string(9, 'x') + "\x82\xa0x",
         {std::vector<Shown>(9, {G}), {{G, 2}, {G}}}},
        {"each line begins a row", 1252, "\r", {{{B}}}},
        {"a letter with 300 marks takes one cell", CP_UTF8, "a" + kMarks300 + "x", {{{G}, {G}}}},
        {"joiners take no cell",
         1256,
         "a\x9d\x9e"
         "b",
         {{{G}, {G}}}},
        {"a mark at the row's end stays with its letter",
         1258,
         std::string(9, 'x') + "e\xec"
                               "y",
         {std::vector<Shown>(10, {G}), {{G}}}},
    };
    SizeGrid(10, 4);
    ASSERT_EQ(View().Layout().Columns(), 10);
    ASSERT_EQ(View().Layout().VisibleRows(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TCodePageCells> codePage =
            c.codePage == CP_UTF8 ? nullptr : std::make_unique<TCodePageCells>(c.codePage);
        TLineStore store(codePage ? static_cast<const TCellDecoder&>(*codePage) : Utf8Cells());
        store.Add(c.line);
        View().SetStore(&store);
        ASSERT_EQ(View().Layout().ShownRows().size(), c.rows.size());
        const Picture picture = Render();
        // Every pixel outside the expected cells is the background, margins included.
        std::vector<RECT> painted;
        for (size_t row = 0; row < c.rows.size(); ++row) {
            int column = 0;
            for (const Shown& cell : c.rows[row]) {
                SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
                painted.push_back(Cell(column, int(row), cell.width));
                ExpectLook(picture, painted.back(), cell.look);
                column += cell.width;
            }
        }
        int stray = 0;
        POINT first{-1, -1};
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const POINT point{x, y};
                if (std::any_of(painted.begin(), painted.end(), [&](const RECT& r) { return PtInRect(&r, point); }))
                    continue;
                if (picture.At(x, y) != 0 && stray++ == 0) first = point;
            }
        EXPECT_EQ(stray, 0) << "first at " << first.x << "," << first.y;
        View().SetStore(&lines);
    }
}

TEST_F(TerminalWindowPaint, ZeroWidthCharactersShowWithTheCellBeforeThem)
{
    struct Place {
        int row, column;
        bool operator==(const Place&) const = default;
    };
    struct Case {
        const char* what;
        UINT codePage;
        std::string line;
        std::string alike; // painted the same but in the cells listed
        std::vector<Place> differ;
    };
    const std::vector<Case> cases = {
        {"a tone mark on its letter", 1258, "e\xecx", "ex", {{0, 0}}},
        {"a letter with 300 marks", CP_UTF8, "a" + kMarks300 + "x", "ax", {{0, 0}}},
        {"joiners show nothing", 1256, "a\x9d\x9ex", "ax", {}},
        {"a byte-order mark shows nothing", CP_UTF8, "\xef\xbb\xbfx", "x", {}},
        {"a mark at the line's start on a cell of its own", 1258, "\xecx", " x", {{0, 0}}},
        {"a mark cut out of a control byte's block", 1258, "\r\xecx", "\rx", {{0, 0}}},
        {"a mark at the row's end", 1258, std::string(9, 'x') + "e\xecy", std::string(9, 'x') + "ey", {{0, 9}}},
    };
    SizeGrid(10, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TCodePageCells> codePage =
            c.codePage == CP_UTF8 ? nullptr : std::make_unique<TCodePageCells>(c.codePage);
        TLineStore store(codePage ? static_cast<const TCellDecoder&>(*codePage) : Utf8Cells());
        store.Add(c.line);
        store.Add(c.alike);
        View().SetStore(&store);
        const int rows = int(store.Rows(0, 10));
        ASSERT_EQ(store.Rows(1, 10), size_t(rows));
        ASSERT_EQ(View().Layout().ShownRows().size(), size_t(2 * rows));
        const Picture picture = Render();
        const auto pixels = [&](const RECT& R) {
            std::vector<uint32_t> out;
            for (int y = R.top; y < R.bottom; ++y)
                for (int x = R.left; x < R.right; ++x) out.push_back(picture.At(x, y));
            return out;
        };
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 10; ++column) {
                const bool differs = pixels(Cell(column, row)) != pixels(Cell(column, rows + row));
                const bool listed = std::find(c.differ.begin(), c.differ.end(), Place{row, column}) != c.differ.end();
                EXPECT_EQ(differs, listed) << "row " << row << " column " << column;
            }
        View().SetStore(&lines);
    }
}

TEST_F(TerminalWindowPaint, OverflowingRowsKeepTheNewestOnTheBottomEdgeAndAPartOfOneOnTop)
{
    SizeGrid(10, 4, View().Layout().RowHeight() / 2);
    for (int i = 0; i < 20; ++i) lines.Add("\r");
    lines.Add("\r\r");
    const Picture picture = Render();
    ASSERT_EQ(View().Layout().ShownRows().size(), 5u);
    RECT client;
    GetClientRect(terminal, &client);
    EXPECT_EQ(Cell(0, 4).bottom, client.bottom);
    // The newest line is the bottom row, the only one with a second mark.
    ExpectLook(picture, Cell(1, 4), Look::Block);
    for (int row = 1; row < 4; ++row) {
        ExpectLook(picture, Cell(0, row), Look::Block);
        ExpectLook(picture, Cell(1, row), Look::Empty);
    }
    // Of the top row only its lower part shows: the foot of its block, then the row's edge.
    const RECT top = Cell(0, 0);
    ASSERT_LT(top.top, 0);
    ASSERT_GT(top.bottom, 2);
    for (int x = top.left; x < top.right; ++x) {
        EXPECT_TRUE(picture.Lit(x, top.bottom - 2)) << x;
        EXPECT_FALSE(picture.Lit(x, top.bottom - 1)) << x;
    }
}

TEST_F(TerminalWindowPaint, TheCaretStandsAfterTheLastCellWhileFocusedAndEnabled)
{
    SizeGrid(10, 4);
    lines.Add("a\r");
    lines.Add("\r");
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    const RECT after = Cell(1, 1);
    const auto caretShown = [&] {
        const Picture picture = Render();
        for (int y = after.top; y < after.bottom; ++y)
            if (!picture.Lit(after.left, y) || picture.Lit(after.left + 1, y)) return false;
        return true;
    };
    EXPECT_FALSE(caretShown()) << "without the focus";
    SetFocus(terminal);
    ASSERT_EQ(GetFocus(), terminal);
    EXPECT_TRUE(caretShown());
    EnableWindow(terminal, FALSE);
    EXPECT_FALSE(caretShown()) << "disabled";
}

// The memo as the form sets it up: its bytes in the program's code page, its colours its own.
TEST(TerminalMemo, PaintsTheProgramsBytesInTheControlsColours)
{
    if (GetACP() != 1252) GTEST_SKIP() << "the bytes below are chosen for the Western code page";
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    {
        TControl parent(nullptr, nullptr, host);
        TMemo memo(nullptr, &parent);
        memo.SetBounds(0, 0, 200, 60);
        memo.SetFont(TFont{"Courier New", -13, false, 0x00FFFF}); // yellow
        memo.SetColor(0x800000);                                  // navy
        // Two bytes that UTF-8 would join into one letter, then a C1 control.
        memo.Lines().Add("\xd0\x9f\x81");
        EXPECT_EQ(memo.Store().Cells(0), 3u);
        const Picture picture = Print(memo.Handle());
        const RECT control = CellRect(memo.Handle(), 2, 0);
        int yellow = 0, navy = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t pixel = picture.At(x, y);
                const POINT point{x, y};
                if (PtInRect(&control, point))
                    yellow += pixel == 0xFFFF00 ? 1 : 0;
                else if (x >= control.right || y >= control.bottom)
                    navy += pixel == 0x000080 ? 1 : 0;
            }
        EXPECT_GT(yellow, (control.right - control.left) * (control.bottom - control.top) / 2) << "the mark";
        const int beyond = picture.width * picture.height - control.right * control.bottom;
        EXPECT_EQ(navy, beyond) << "the ground after the last cell";
    }
    DestroyWindow(host);
}

} // namespace
