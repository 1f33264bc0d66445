// The terminal area's line store: lines read back byte for byte, cells and rows for a width,
// control and invalid bytes as marks, the last rows a view that follows the last line shows, and
// the bound on what it holds.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TLineStore.h"

namespace {

using K = TCellKind;

// The characters are spelled as UTF-8 bytes, so the tests don't depend on the encoding the
// compiler assumes for the source. Here 0xD0 gives the bits 0x10 and 0x9F gives 0x1F, which makes
// 0x10 * 64 + 0x1F = 0x41F, the value the cell table expects.
const std::string kCyrillicPe = "\xd0\x9f";    // П, two bytes, one cell
const std::string kEuro = "\xe2\x82\xac";      // €, three bytes, one cell
const std::string kHan = "\xe4\xb8\xad";       // 中, three bytes, two cells
const std::string kEmoji = "\xf0\x9f\x98\x80"; // 😀, four bytes, two cells
const std::string kAcute = "\xcc\x81";         // U+0301, a combining mark: no cell
const std::string kZwsp = "\xe2\x80\x8b";      // U+200B, zero-width space
const std::string kZwnj = "\xe2\x80\x8c";      // U+200C, zero-width non-joiner
const std::string kZwj = "\xe2\x80\x8d";       // U+200D, zero-width joiner
const std::string kBom = "\xef\xbb\xbf";       // U+FEFF, byte-order mark

// This makes 600 bytes that add no cell after a letter, so a row one cell wide can still be
// hundreds of bytes long. It reads kAcute, which therefore has to be defined above it.
const std::string kMarks300 = [] {
    std::string marks;
    for (int i = 0; i < 300; ++i) marks += kAcute;
    return marks;
}();

std::vector<std::string> RowTexts(const TLineStore& Store, size_t Line, int Columns)
{
    // RowStarts gives byte offsets, not cell columns. A row ends where the next one starts and the
    // last row ends with the line: "abcdef" at 5 columns has starts 0 and 5, hence "abcde" and
    // "f". An empty line needs the single start 0 to come out as one empty row.
    const std::vector<size_t> starts = Store.RowStarts(Line, Columns);
    const std::string_view line = Store.Line(Line);
    std::vector<std::string> rows;
    for (size_t i = 0; i < starts.size(); ++i)
        rows.emplace_back(line.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : line.size()) - starts[i]));
    return rows;
}

TEST(LineStore, LinesReadBackByteForByte)
{
    // The string with a NUL is given its length, 3 + 1 + 6 = 10, because the constructor would
    // otherwise stop at the NUL. The malformed UTF-8 has to come back unchanged, since invalid
    // bytes are marked only when cells are made.
    const std::vector<std::string> kLines = {
        "",
        "plain",
        std::string("nul\0inside", 10),
        "a\rb\x01\x7f",
        "\xff\xfe invalid \xc0\xaf overlong \xed\xa0\x80 surrogate \xe2\x82 cut",
        kCyrillicPe + kEuro + kHan + kEmoji,
        std::string(32768, 'x'),
        std::string(3u << 20, 'y'), // larger than a chunk of the store
        "after",
    };
    TLineStore store;
    // All lines go in before the first is read, so an add that disturbs an earlier line is
    // noticed.
    for (const std::string& line : kLines) store.Add(line);
    ASSERT_EQ(store.Count(), kLines.size());
    size_t bytes = 0;
    for (size_t i = 0; i < kLines.size(); ++i) {
        EXPECT_EQ(store.Line(i), kLines[i]) << "line " << i;
        bytes += kLines[i].size();
    }
    // KeptBytes counts the lines' own bytes, without separators or index entries; HeldBytes is the
    // figure that includes overhead.
    EXPECT_EQ(store.KeptBytes(), bytes);
}

TEST(LineStore, EditingTheLastLineKeepsEveryOtherLine)
{
    TLineStore store;
    store.Add("first");
    store.Add("ab");
    store.AppendToLast("c" + kCyrillicPe);
    EXPECT_EQ(store.Line(1), "abc" + kCyrillicPe);
    store.EraseLastCharacter(); // the whole two-byte character
    EXPECT_EQ(store.Line(1), "abc");
    // 0xD0 begins a two-byte character, but nothing follows it here. The erase must take just that
    // byte and leave the "c" before it.
    store.AppendToLast("\xd0"); // an invalid byte goes as one
    store.EraseLastCharacter();
    EXPECT_EQ(store.Line(1), "abc");
    // Growing past the end of the store's chunk moves the line, not its bytes.
    store.AppendToLast(std::string(2u << 20, 'z'));
    EXPECT_EQ(store.Line(1), "abc" + std::string(2u << 20, 'z'));
    EXPECT_EQ(store.Line(0), "first");
    // The line is now 3 + 2097152 = 2097155 ASCII characters of one cell each, so the cell count
    // has to follow appends and erases as well as adds.
    EXPECT_EQ(store.Cells(1), 3 + (2u << 20));
    for (int i = 0; i < 10; ++i) store.EraseLastCharacter();
    EXPECT_EQ(store.Line(1).size(), 3 + (2u << 20) - 10);
    store.Add({});
    store.EraseLastCharacter(); // nothing to take
    EXPECT_EQ(store.Line(2), "");
    EXPECT_EQ(store.KeptBytes(), 5 + 3 + (2u << 20) - 10);
}

// A cell is listed as value, kind and width. For an invalid byte the value is the raw byte;
// otherwise it is the decoded code point, so the two bytes C2 85 appear as 0x85.
struct CellCase {
    const char* name;
    std::string bytes;
    std::vector<TTerminalCell> cells;
};

TEST(LineStore, BytesBecomeCellsWithMarksForControlAndInvalidBytes)
{
    // Tab widths depend on the cells before them. In the first tab case the line reaches 8, then
    // 10 after "ab", 16 after the next tab, 18 after the wide character, 24 and 32 after two more
    // tabs, and 33 with the "x". A malformed sequence yields one invalid cell per byte, so
    // decoding resumes at the very next byte: "\xe2\x82z" still shows its "z".
    const CellCase kCases[] = {
        {"ascii", "a ~", {{U'a', K::Text, 1}, {U' ', K::Text, 1}, {U'~', K::Text, 1}}},
        {"carriage return and other controls",
         std::string("a\r\0\x01\x1f\x7f", 6),
         {{U'a', K::Text, 1},
          {0x0D, K::Control, 1},
          {0x00, K::Control, 1},
          {0x01, K::Control, 1},
          {0x1F, K::Control, 1},
          {0x7F, K::Control, 1}}},
        {"C1 control in UTF-8", "\xc2\x85", {{0x85, K::Control, 1}}},
        {"a tab is blanks to the next stop of eight, from the line's start",
         "\tab\t" + kHan + "\t\tx",
         {{U'\t', K::Tab, 8},
          {U'a', K::Text, 1},
          {U'b', K::Text, 1},
          {U'\t', K::Tab, 6},
          {0x4E2D, K::Text, 2},
          {U'\t', K::Tab, 6},
          {U'\t', K::Tab, 8},
          {U'x', K::Text, 1}}},
        {"a tab just before a stop takes one cell",
         "1234567\t" + kAcute,
         {{U'1', K::Text, 1},
          {U'2', K::Text, 1},
          {U'3', K::Text, 1},
          {U'4', K::Text, 1},
          {U'5', K::Text, 1},
          {U'6', K::Text, 1},
          {U'7', K::Text, 1},
          {U'\t', K::Tab, 1},
          {0x301, K::Text, 0}}},
        {"two-, three- and four-byte characters",
         kCyrillicPe + kEuro + kHan + kEmoji,
         {{0x41F, K::Text, 1}, {0x20AC, K::Text, 1}, {0x4E2D, K::Text, 2}, {0x1F600, K::Text, 2}}},
        {"stray continuation and bytes that begin nothing",
         "\x80\xff\xfe",
         {{0x80, K::Invalid, 1}, {0xFF, K::Invalid, 1}, {0xFE, K::Invalid, 1}}},
        {"overlong slash", "\xc0\xaf", {{0xC0, K::Invalid, 1}, {0xAF, K::Invalid, 1}}},
        {"surrogate", "\xed\xa0\x80", {{0xED, K::Invalid, 1}, {0xA0, K::Invalid, 1}, {0x80, K::Invalid, 1}}},
        {"beyond U+10FFFF",
         "\xf4\x90\x80\x80",
         {{0xF4, K::Invalid, 1}, {0x90, K::Invalid, 1}, {0x80, K::Invalid, 1}, {0x80, K::Invalid, 1}}},
        {"cut short, then a letter", "\xe2\x82z", {{0xE2, K::Invalid, 1}, {0x82, K::Invalid, 1}, {U'z', K::Text, 1}}},
        {"cut short at the line's end",
         "\xf0\x9f\x98",
         {{0xF0, K::Invalid, 1}, {0x9F, K::Invalid, 1}, {0x98, K::Invalid, 1}}},
        {"a combining mark takes no cell",
         "e" + kAcute + "x",
         {{U'e', K::Text, 1}, {0x301, K::Text, 0}, {U'x', K::Text, 1}}},
        {"zero-width spaces, joiners and the byte-order mark take no cell",
         "a" + kZwsp + kZwnj + "b" + kZwj + kBom,
         {{U'a', K::Text, 1},
          {0x200B, K::Text, 0},
          {0x200C, K::Text, 0},
          {U'b', K::Text, 1},
          {0x200D, K::Text, 0},
          {0xFEFF, K::Text, 0}}},
        {"emoji joined by a zero-width joiner",
         kEmoji + kZwj + kEmoji,
         {{0x1F600, K::Text, 2}, {0x200D, K::Text, 0}, {0x1F600, K::Text, 2}}},
        {"a mark at the line's start is a cell of its own",
         kAcute + kAcute + "x",
         {{0x301, K::LoneMark, 1}, {0x301, K::Text, 0}, {U'x', K::Text, 1}}},
        {"a byte-order mark at the line's start shows nothing", kBom + "x", {{0xFEFF, K::Text, 0}, {U'x', K::Text, 1}}},
        {"a mark goes with a control or invalid byte before it",
         "\r" + kAcute + "\xff" + kAcute,
         {{0x0D, K::Control, 1}, {0x301, K::Text, 0}, {0xFF, K::Invalid, 1}, {0x301, K::Text, 0}}},
        {"a mark on a wide character, and marks in other blocks",
         kHan + "\xe3\x82\x99" + kCyrillicPe + "\xd2\x83" + "\xd7\x91\xd6\xbc" + "\xef\xb8\x8f",
         {{0x4E2D, K::Text, 2},
          {0x3099, K::Text, 0},
          {0x41F, K::Text, 1},
          {0x483, K::Text, 0},
          {0x5D1, K::Text, 1},
          {0x5BC, K::Text, 0},
          {0xFE0F, K::Text, 0}}},
        {"a soft hyphen and a spacing mark take a cell",
         "\xc2\xad\xe0\xa4\xbe",
         {{0xAD, K::Text, 1}, {0x93E, K::Text, 1}}},
    };
    for (const CellCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TLineStore store;
        store.Add(c.bytes);
        std::vector<TTerminalCell> cells;
        // The row is given as line, first byte and end byte. At 1000 columns every case fits into
        // one row, so wrapping plays no part here.
        store.RowCells({0, 0, c.bytes.size()}, 1000, cells);
        EXPECT_EQ(cells, c.cells);
        size_t width = 0;
        for (const TTerminalCell& cell : c.cells) width += cell.Width;
        EXPECT_EQ(store.Cells(0), width);
        // CountCells works on bare bytes without a store, and must agree with the count the store
        // keeps for its line.
        EXPECT_EQ(CountCells(c.bytes), width);
        EXPECT_EQ(store.Line(0), c.bytes); // marks are for showing only
    }
}

// The cells as decoded one at a time, what a count that skips ahead must agree with.
TCellCount CellByCell(const std::string& Bytes)
{
    // This is the slow reference for MeasureCells: it decodes every character and takes no
    // shortcut for plain text.
    TCellCount count;
    TTerminalCell cell;
    for (size_t pos = 0; pos < Bytes.size();) {
        // DecodeCell fills the cell and returns how many bytes it used, which is what moves the
        // loop on.
        pos += DecodeCell(Bytes, pos, cell);
        // A tab's width can't come from its bytes alone, so it is worked out from the cells
        // counted so far: after 10 cells a tab adds 6 and reaches 16.
        count.Cells += cell.Kind == TCellKind::Tab ? TabCells(count.Cells) : cell.Width;
        // This looks at the decoded width, not at the blanks a tab was just counted as.
        count.AnyWide = count.AnyWide || cell.Width > 1;
    }
    return count;
}

TEST(LineStore, PlainTextRunsCountAsDecodedWhereverOtherBytesFall)
{
    // Plain text around a character of another kind at every place in and across an 8-byte word,
    // a control byte among the plain ones, and runs shorter than a word at either end.
    const std::string kOthers[] = {kHan, kEuro, "\xcc\x81", "\xff", "\xe2\x80\x8b", "\x7f", "\t"};
    for (const std::string& other : kOthers) {
        // The carriage return puts the first odd character at offset before + 1. With before = 6,
        // the three bytes of the wide character take offsets 7 to 9 and so cross from the first
        // eight bytes into the next eight. Twenty starting places cover each offset within a word
        // at least twice.
        for (size_t before = 0; before < 20; ++before) {
            for (size_t after = 0; after < 12; ++after) {
                const std::string line =
                    std::string(before, 'a') + "\r" + other + std::string(after, 'b') + other + "\x01";
                const TCellCount count = MeasureCells(line);
                const TCellCount expected = CellByCell(line);
                EXPECT_EQ(count.Cells, expected.Cells) << before << " " << after;
                EXPECT_EQ(count.AnyWide, expected.AnyWide) << before << " " << after;
            }
        }
    }
    // The wide character comes after 32768 plain bytes and adds two cells, so a count that stopped
    // at the end of the plain run would be short.
    EXPECT_EQ(MeasureCells(std::string(32768, 'x') + kHan).Cells, 32770u);
}

TEST(LineStore, FloodSizedLinesReadBackAcrossChunks)
{
    // Blocks of a flood's size fill a chunk and go on into new ones, also where the last line
    // grows in place up to a chunk's end and has to move.
    TLineStore store;
    // AppendToLast needs a line to extend, so the store begins with an empty one and each round
    // leaves a new empty one behind.
    store.Add({});
    std::vector<std::string> added;
    // Lengths grow from 32001 to 39366 bytes, about 7.1 million in all. The uneven step of 37
    // makes lines meet the chunk ends at varying places, and letter, length and index together
    // tell the lines apart.
    for (int i = 0; i < 200; ++i) {
        std::string line(size_t(32000 + i * 37), char('A' + i % 26));
        line += std::to_string(i);
        store.AppendToLast(line);
        added.push_back(line);
        store.Add({});
    }
    // Reading starts after the last append, so lines written early must have survived all later
    // growth. The store also holds a final empty line, which isn't compared.
    for (size_t i = 0; i < added.size(); ++i) ASSERT_EQ(store.Line(i), added[i]) << i;
}

// The expected rows joined together give the line again: wrapping cuts between characters and
// neither drops nor adds bytes.
struct WrapCase {
    const char* name;
    std::string line;
    int columns;
    std::vector<std::string> rows;
};

TEST(LineStore, LongLinesWrapByColumns)
{
    // A row closes when the next character's cells no longer fit, and characters without cells
    // stay with what precedes them. In "a", wide character, mark, "b" at 2 columns, the wide one
    // would reach cell 3, so it opens row two, keeps its mark and fills the row, which sends "b"
    // to row three. The split literals in the last case keep "b" out of the hex escape before it,
    // which would otherwise read it as another digit.
    const WrapCase kCases[] = {
        {"empty line is one row", "", 5, {""}},
        {"exactly one row", "abcde", 5, {"abcde"}},
        {"one cell over", "abcdef", 5, {"abcde", "f"}},
        {"marks take a cell each", "ab\r\ncd\x01", 3, {"ab\r", "\ncd", "\x01"}},
        {"two-byte characters by cells, not bytes",
         "ab" + kCyrillicPe + kCyrillicPe + "cd",
         3,
         {"ab" + kCyrillicPe, kCyrillicPe + "cd"}},
        {"a wide character never straddles a row's end", "ab" + kHan + "c", 3, {"ab", kHan + "c"}},
        {"a wide character fills a row of two", kHan + kHan, 2, {kHan, kHan}},
        {"a wide character in a row of one still goes", kHan + "a", 1, {kHan, "a"}},
        {"a mark stays on the row of its letter", "abc" + kAcute + "d", 3, {"abc" + kAcute, "d"}},
        {"a letter with 300 marks takes one cell", "a" + kMarks300 + "b", 1, {"a" + kMarks300, "b"}},
        {"zero-width characters at a row's end stay on it", "ab" + kZwsp + "cd" + kBom, 2, {"ab" + kZwsp, "cd" + kBom}},
        {"a mark goes with a wide character to the next row", "a" + kHan + kAcute + "b", 2, {"a", kHan + kAcute, "b"}},
        {"a mark at the line's start takes a cell", kAcute + "ab", 2, {kAcute + "a", "b"}},
        {"invalid bytes wrap as single cells",
         "a\xff\xfe"
         "b",
         2,
         {"a\xff", "\xfe"
                   "b"}},
    };
    for (const WrapCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TLineStore store;
        store.Add(c.line);
        EXPECT_EQ(RowTexts(store, 0, c.columns), c.rows);
        // The row count is a separate call from the layout, so both must come to the same number.
        EXPECT_EQ(store.Rows(0, c.columns), c.rows.size());
    }
}

TEST(LineStore, ALineOf32768BytesWrapsIntoFullRows)
{
    TLineStore store;
    std::string line;
    for (int i = 0; i < 32768; ++i) line += char('a' + i % 26);
    // A control byte inside plain text still takes one cell, so the row arithmetic holds. Offset
    // 100 lies in row 1, bytes 79 to 157, which is compared below.
    line[100] = '\r';
    store.Add(line);
    // The two bytes of one Cyrillic letter replace two blanks, so this line has 24576 bytes but
    // one cell fewer. Dividing bytes instead of cells would go unnoticed in the first line.
    store.Add(std::string(16384, '\0') + std::string(16384 / 2, ' ').replace(0, 2, kCyrillicPe)); // 24575 cells
    EXPECT_EQ(store.Line(0), line);
    EXPECT_EQ(store.Rows(0, 79), 415u); // 32768 = 414 * 79 + 62
    const std::vector<std::string> rows = RowTexts(store, 0, 79);
    ASSERT_EQ(rows.size(), 415u);
    EXPECT_EQ(rows[1], line.substr(79, 79));
    EXPECT_EQ(rows.back(), line.substr(414 * 79));
    EXPECT_EQ(store.Cells(1), 16384u + 8191u);
    EXPECT_EQ(store.Rows(1, 80), 308u); // 24575 = 307 * 80 + 15
    // At 79 columns the second line needs 312 rows, as 24575 = 311 * 79 + 6.
    EXPECT_EQ(store.TotalRows(79), 415u + 312u);
}

TEST(LineStore, TotalRowsFollowAddsEditsAndWidthChanges)
{
    TLineStore store;
    // A store without lines has no rows, while an empty line in it counts as one.
    EXPECT_EQ(store.TotalRows(4), 0u);
    store.Add("abcdefghi"); // 3 rows of 4, 2 rows of 5
    store.Add("");
    EXPECT_EQ(store.TotalRows(4), 4u);
    store.AppendToLast("abcde");
    // The total is asked for between the edits, so a figure kept from an earlier call has to
    // follow them. The last line went from one row to two, 5 cells at 4 columns.
    EXPECT_EQ(store.TotalRows(4), 5u);
    store.Add(kHan + kHan + kHan); // 6 cells: 2 rows of 4, 2 rows of 5 (a wide one moves down)
    EXPECT_EQ(store.TotalRows(4), 7u);
    // At 5 columns two wide characters take 4 cells and the fifth cell stays unused, so the third
    // character starts another row.
    EXPECT_EQ(store.TotalRows(5), 2u + 1u + 2u);
    store.EraseLastCharacter();
    EXPECT_EQ(store.TotalRows(5), 2u + 1u + 1u);
}

TEST(LineStore, LastRowsAreTheViewFollowingTheLastLine)
{
    TLineStore store;
    store.Add("0123456789"); // rows of 4: 0123 4567 89
    store.Add("ab");
    store.Add("");
    EXPECT_EQ(store.LastRows(2, 4), (std::vector<TTerminalRow>{{1, 0, 2}, {2, 0, 0}}));
    EXPECT_EQ(store.LastRows(4, 4), (std::vector<TTerminalRow>{{0, 4, 8}, {0, 8, 10}, {1, 0, 2}, {2, 0, 0}}));
    // Asking for more rows than exist gives the 3 + 1 + 1 there are, without padding.
    EXPECT_EQ(store.LastRows(10, 4).size(), 5u);
    EXPECT_EQ(store.LastRows(10, 4).front(), (TTerminalRow{0, 0, 4}));
    EXPECT_TRUE(store.LastRows(0, 4).empty());

    std::vector<TTerminalCell> cells;
    // Only the bytes of the given row are decoded, and a short row isn't filled up to the 4
    // columns.
    store.RowCells({0, 8, 10}, 4, cells);
    EXPECT_EQ(cells, (std::vector<TTerminalCell>{{U'8', K::Text, 1}, {U'9', K::Text, 1}}));
}

TEST(LineStore, HoldsLittleMoreThanItsBytes)
{
    TLineStore store;
    const std::string line(80, 'x');
    for (int i = 0; i < 100000; ++i) store.Add(line);
    EXPECT_EQ(store.KeptBytes(), 8000000u);
    // The allowance is 10,000,000 bytes for 8,000,000 of text, so index entries and unused chunk
    // space together may cost 20 bytes for each 80-character line.
    EXPECT_LE(store.HeldBytes(), store.KeptBytes() * 5 / 4);
}

// The limit applies to HeldBytes, overhead included, which is why even empty lines can exceed it.
struct BoundCase {
    const char* name;
    size_t limit;
    int lines;
    std::function<std::string(int)> line; // the line added i-th
    bool throughLastLine = false;         // as the memo's list adds: into the final empty line, then a new one
};

TEST(LineStore, KeepsTheNewestWholeLinesWithinItsBound)
{
    // The number in front makes each line unique, so a line kept in the wrong place is recognised.
    // Taking the larger length protects that number: for I = 12 and Length = 1 the line stays
    // "12:".
    const auto numbered = [](int I, size_t Length) {
        std::string line = std::to_string(I) + ":";
        line.resize(std::max(line.size(), Length), 'x');
        return line;
    };
    const BoundCase kCases[] = {
        {"below the bound every line stays", 1 << 16, 200, [&](int I) { return numbered(I, 80); }},
        {"80-character lines", 8192, 1000, [&](int I) { return numbered(I, 80); }},
        {"lines of every length up to a few chunks", 8192, 1000, [&](int I) { return numbered(I, size_t(I % 997)); }},
        {"empty lines take their index entry", 4096, 3000, [](int) { return std::string(); }},
        {"wide characters lay out rows of their own", 4096, 1000,
         [&](int I) { return numbered(I, size_t(I % 13)) + (I % 3 ? kHan + "a" + kHan : ""); }},
        {"through the final empty line", 4096, 1000, [&](int I) { return numbered(I, 40); }, true},
        {"a last line larger than the bound stays whole", 4096, 30,
         [&](int I) { return numbered(I, I == 29 ? 10000 : 80); }},
    };
    for (const BoundCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TLineStore store(Utf8Cells(), c.limit);
        std::vector<std::string> added;
        if (c.throughLastLine) {
            store.Add({});
            added.emplace_back();
        }
        for (int i = 0; i < c.lines; ++i) {
            const std::string line = c.line(i);
            if (c.throughLastLine) {
                store.AppendToLast(line);
                // The last line was empty before the append, so plain assignment mirrors it in the
                // list of expected lines.
                added.back() = line;
                store.Add({});
                added.emplace_back();
            } else {
                store.Add(line);
                added.push_back(line);
            }
            // The bound is checked after every round, not just at the end. A single remaining line
            // may exceed it, since the last line is never cut.
            ASSERT_TRUE(store.HeldBytes() <= c.limit || store.Count() == 1) << "after line " << i;
            // Counted rows carry across the lines dropped meanwhile.
            if (i % 7 == 0) store.TotalRows(5);
        }
        size_t unbounded = 0;
        {
            // The same lines in a store given no limit here show what keeping everything would
            // cost, which decides below whether any line had to go.
            TLineStore all;
            for (const std::string& line : added) all.Add(line);
            unbounded = all.HeldBytes();
        }
        // The kept lines are the newest, whole, in order, and as laid out as if nothing had gone.
        ASSERT_GE(store.Count(), 1u);
        ASSERT_LE(store.Count(), added.size());
        const size_t dropped = added.size() - store.Count();
        EXPECT_EQ(store.Dropped(), dropped);
        // This holds both ways: nothing is dropped if everything fits, and something must be
        // dropped if it doesn't.
        EXPECT_EQ(dropped == 0, unbounded <= c.limit) << "only what is over the bound goes";
        // A store that dropped nothing may simply be small, so the lower limit on what it holds
        // applies only after a drop.
        if (dropped > 0 && store.Count() > 1) {
            EXPECT_GT(store.HeldBytes(), c.limit / 2) << "most of the bound kept";
        }
        // A fresh store filled with just the kept lines is the reference for layout. Leftovers
        // from dropped lines in the bounded store's counts would make the two differ.
        TLineStore kept;
        size_t keptBytes = 0;
        for (size_t i = 0; i < store.Count(); ++i) {
            ASSERT_EQ(store.Line(i), added[dropped + i]) << "line " << i;
            kept.Add(added[dropped + i]);
            keptBytes += added[dropped + i].size();
            for (const int columns : {1, 5}) ASSERT_EQ(store.Rows(i, columns), kept.Rows(i, columns)) << "line " << i;
        }
        EXPECT_EQ(store.KeptBytes(), keptBytes);
        // Width 5 was asked for while lines were being added and dropped, so its total may have
        // been carried along; width 7 is new to the store as a total. Equal LastRows also show
        // that lines are numbered from the oldest one kept, as in the fresh store.
        for (const int columns : {5, 7}) {
            EXPECT_EQ(store.TotalRows(columns), kept.TotalRows(columns)) << columns;
            EXPECT_EQ(store.LastRows(50, columns), kept.LastRows(50, columns)) << columns;
        }
    }
}

} // namespace
