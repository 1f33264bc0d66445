// The terminal area as the window shows it: a memo with the form description's look (black,
// white monospaced text) painted into an image offscreen and checked pixel by pixel; the marks for
// control and invalid bytes; characters of zero width; the view following the last line; no scroll
// bars; typing at the end.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TMemo.h"
#include "qt/TTerminalView.h"

namespace {

// The memo alone in a plain parent, set up as the form description sets Memo1.
class TerminalArea : public ::testing::Test {
protected:
    TerminalArea()
    {
        memo.SetBounds(4, 180, 641, 137);
        memo.SetFont(TFont{"Courier New", -13, false, clWhite});
        memo.SetColor(clBlack);
        memo.SetEnabled(false);
    }

    TTerminalView& View() { return *static_cast<TTerminalView*>(memo.Handle()); }
    // Where the view paints cell Column of shown row Row now, in widget pixels.
    QRectF CellRect(int Column, int Row)
    {
        const TPixelRect cell = View().Layout().CellRect(Column, Row);
        return {qreal(cell.Left), qreal(cell.Top), qreal(cell.Width()), qreal(cell.Height())};
    }

    QImage Render()
    {
        QImage image(memo.Handle()->size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        memo.Handle()->render(&image);
        return image;
    }

    // The share of a cell's pixels that are lit (any channel above half), and its brightest channel.
    struct Ink {
        double lit = 0;
        int brightest = 0;
        bool grey = true;
    };
    static Ink InkOf(const QImage& Image, const QRectF& Cell)
    {
        Ink ink;
        const QRect cell = Cell.toAlignedRect().intersected(Image.rect());
        int lit = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = Image.pixelColor(x, y);
                ink.brightest = std::max({ink.brightest, c.red(), c.green(), c.blue()});
                ink.grey = ink.grey && c.red() == c.green() && c.green() == c.blue();
                if (std::max({c.red(), c.green(), c.blue()}) > 127) ++lit;
            }
        ink.lit = double(lit) / double(cell.width() * cell.height());
        return ink;
    }
    static QImage CellImage(const QImage& Image, const QRectF& Cell) { return Image.copy(Cell.toAlignedRect()); }

    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TControl parent{nullptr, nullptr, host.get()};
    TMemo memo{nullptr, &parent};
};

TEST_F(TerminalArea, BlackBackgroundWhiteMonospacedTextWithCyrillic)
{
    EXPECT_TRUE(QFontInfo(memo.Handle()->font()).fixedPitch());
    EXPECT_EQ(QFontInfo(memo.Handle()->font()).family(), "DejaVu Sans Mono");
    memo.Lines().Add("H\xd0\x9f\xd0\x96"
                     "W");
    const QImage image = Render();

    // Everything inside the frame that holds no character is black, down to the last pixel.
    const QRect inside = memo.Handle()->contentsRect();
    const QRectF firstRow = CellRect(0, 0);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (y >= firstRow.top() && y < firstRow.bottom() && x < CellRect(4, 0).left()) continue;
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
        }
    // Each character, the two-byte Cyrillic ones included, takes one cell and is drawn white.
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        const Ink ink = InkOf(image, CellRect(column, 0));
        EXPECT_GT(ink.brightest, 200);
        EXPECT_TRUE(ink.grey);
        EXPECT_GT(ink.lit, 0.05);
        EXPECT_LT(ink.lit, 0.5);
    }
    // Pe and Zhe are told apart: real glyphs, not one box for every missing character.
    EXPECT_NE(CellImage(image, CellRect(1, 0)), CellImage(image, CellRect(2, 0)));
}

TEST_F(TerminalArea, ControlAndInvalidBytesShowAsMarks)
{
    // a CR b 0x01 c 0xFF d CR
    memo.Lines().Add("a\rb\x01"
                     "c\xff"
                     "d\r");
    const QImage image = Render();
    const auto cell = [&](int Column) { return CellRect(Column, 0); };
    for (const int column : {1, 3, 7}) {
        SCOPED_TRACE(column);
        const Ink ink = InkOf(image, cell(column));
        EXPECT_GT(ink.lit, 0.5) << "a control byte is a lit block with its letter cut out";
        EXPECT_LT(ink.lit, 0.95);
    }
    EXPECT_EQ(CellImage(image, cell(1)), CellImage(image, cell(7))) << "every CR looks the same";
    EXPECT_NE(CellImage(image, cell(1)), CellImage(image, cell(3))) << "CR and 0x01 are told apart";

    // The invalid byte: an outline, lit at its edge and dark inside.
    const QRectF invalid = cell(5);
    const Ink outline = InkOf(image, invalid);
    EXPECT_GT(outline.lit, 0.1);
    EXPECT_LT(outline.lit, 0.6);
    const QPointF centre = invalid.center();
    EXPECT_EQ(image.pixelColor(centre.toPoint()), QColor(Qt::black));
    // The letters around the marks keep their cells.
    for (const int column : {0, 2, 4, 6}) EXPECT_LT(InkOf(image, cell(column)).lit, 0.5) << column;
    EXPECT_EQ(InkOf(image, cell(8)).brightest, 0) << "nothing after the last byte";
    EXPECT_EQ(memo.Lines()[0], "a\rb\x01"
                               "c\xff"
                               "d\r");
}

// A tab is blank cells up to the next stop of eight; its blanks at a row's end go on at the start
// of the next row, and the memo keeps the tab.
TEST_F(TerminalArea, TabsShowAsBlanksToTheNextStop)
{
    const std::string address = "192.168.1.57\t255.255.255.0\t192.168.1.1";
    const int columns = View().Layout().Columns();
    ASSERT_GT(columns % 8, 0) << "the row's last column must not be a tab stop";
    const std::string lastColumn = std::string(size_t(columns - 1), 'x') + "\ty";
    memo.Lines().Add(address);
    memo.Lines().Add(lastColumn);
    const QImage image = Render();
    const auto expectBlank = [&](int Column, int Row) {
        EXPECT_EQ(InkOf(image, CellRect(Column, Row)).brightest, 0) << "cell " << Column << " of row " << Row;
    };
    const auto expectGlyph = [&](int Column, int Row) {
        const Ink ink = InkOf(image, CellRect(Column, Row));
        EXPECT_GT(ink.lit, 0.03) << "cell " << Column << " of row " << Row;
        EXPECT_LT(ink.lit, 0.5) << "cell " << Column << " of row " << Row << " is a block";
    };
    // 192.168.1.57 then blanks to 16, 255.255.255.0 then blanks to 32, 192.168.1.1.
    for (int column = 12; column < 16; ++column) expectBlank(column, 0);
    expectGlyph(16, 0);
    for (int column = 29; column < 32; ++column) expectBlank(column, 0);
    expectGlyph(32, 0);
    expectGlyph(42, 0);
    expectBlank(43, 0);
    // The tab in the last column: one blank there, the rest of its stop on the next row.
    expectGlyph(columns - 2, 1);
    expectBlank(columns - 1, 1);
    const int rest = 7 - (columns - 1) % 8;
    for (int column = 0; column < rest; ++column) expectBlank(column, 2);
    expectGlyph(rest, 2);
    expectBlank(rest + 1, 2);
    // The address, the line with the wrapped tab in two rows, the empty line typing would go on.
    EXPECT_EQ(View().Layout().ShownRows().size(), 4u);
    EXPECT_EQ(memo.Lines()[0], address);
    EXPECT_EQ(memo.Lines()[1], lastColumn);
}

TEST_F(TerminalArea, FollowsTheLastLineWithoutScrollBars)
{
    for (int i = 0; i < 1000; ++i) memo.Lines().Add("line " + std::to_string(i % 100));
    const QImage image = Render();
    const int shown = int(View().Layout().ShownRows().size());
    ASSERT_EQ(shown, View().Layout().VisibleRows() + 1);
    // The bottom row is the final empty line; above it "line 99", "line 98", ...
    EXPECT_EQ(InkOf(image, CellRect(0, shown - 1)).brightest, 0);
    EXPECT_GT(InkOf(image, CellRect(0, shown - 2)).brightest, 200);
    // "line 99" over the empty line, "line 98" above it: the 9 in units and in tens look alike.
    const auto cellAt = [&](int Column, int Row) { return CellImage(image, CellRect(Column, Row)); };
    EXPECT_EQ(cellAt(6, shown - 2), cellAt(5, shown - 3));
    EXPECT_NE(cellAt(6, shown - 2), cellAt(6, shown - 3));
    EXPECT_TRUE(memo.Handle()->findChildren<QScrollBar*>().isEmpty());
    // The last row sits on the bottom edge of the text area, whole.
    EXPECT_LE(CellRect(0, shown - 1).bottom(), memo.Handle()->contentsRect().bottom() + 1);
}

TEST_F(TerminalArea, LongLinesWrapAtTheRightEdge)
{
    const int columns = View().Layout().Columns();
    EXPECT_EQ(CellRect(1, 0).left() - CellRect(0, 0).left(), 8) << "whole-pixel cells";
    EXPECT_GE(columns, 78);
    memo.Lines().Add(std::string(size_t(columns) + 1, 'x'));
    const QImage image = Render();
    // The long line in two rows, then the empty line that typing would go on.
    ASSERT_EQ(View().Layout().ShownRows().size(), 3u);
    EXPECT_GT(InkOf(image, CellRect(columns - 1, 0)).brightest, 200);
    EXPECT_GT(InkOf(image, CellRect(0, 1)).brightest, 200);
    EXPECT_EQ(InkOf(image, CellRect(1, 1)).brightest, 0);
}

TEST_F(TerminalArea, ZeroWidthCharactersShowWithTheCellBeforeThem)
{
    const std::string acute = "\xcc\x81", zwsp = "\xe2\x80\x8b", zwnj = "\xe2\x80\x8c", zwj = "\xe2\x80\x8d",
                      bom = "\xef\xbb\xbf";
    std::string marks;
    for (int i = 0; i < 300; ++i) marks += acute;
    const std::string edge(size_t(View().Layout().Columns() - 1), 'x');
    struct Cell {
        int row, column;
        bool operator==(const Cell&) const = default;
    };
    struct Case {
        const char* what;
        std::string line;
        std::string alike; // painted the same but in the cells listed
        std::vector<Cell> differ;
    };
    const Case cases[] = {
        {"a mark on its letter", "e" + acute + "x", "ex", {{0, 0}}},
        {"a letter with 300 marks in one cell", "a" + marks + "x", "ax", {{0, 0}}},
        {"zero-width spaces, joiners and the byte-order mark show nothing",
         "a" + zwsp + zwnj + zwj + bom + "x",
         "ax",
         {}},
        {"a byte-order mark at the line's start", bom + "x", "x", {}},
        {"a mark at the line's start on a cell of its own", acute + "x", " x", {{0, 0}}},
        {"a mark cut out of a control byte's block", "\r" + acute + "x", "\rx", {{0, 0}}},
        {"a mark at the wrapping column stays with its letter",
         edge + "e" + acute + "y",
         edge + "ey",
         {{0, int(edge.size())}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.Lines().Add(c.line);
        memo.Lines().Add(c.alike);
        const QImage image = Render();
        const std::vector<TTerminalRow> shown = View().Layout().ShownRows();
        // The two lines' rows above the final empty one, the same number of each.
        const size_t alikeLine = shown.back().Line - 1;
        std::vector<int> lineRows, alikeRows;
        for (size_t r = 0; r < shown.size(); ++r) {
            if (shown[r].Line == alikeLine) alikeRows.push_back(int(r));
            if (shown[r].Line == alikeLine - 1) lineRows.push_back(int(r));
        }
        ASSERT_EQ(lineRows.size(), alikeRows.size());
        for (size_t row = 0; row < lineRows.size(); ++row)
            for (int column = 0; column < View().Layout().Columns(); ++column) {
                const bool differs = CellImage(image, CellRect(column, lineRows[row])) !=
                                     CellImage(image, CellRect(column, alikeRows[row]));
                const bool listed =
                    std::find(c.differ.begin(), c.differ.end(), Cell{int(row), column}) != c.differ.end();
                EXPECT_EQ(differs, listed) << "row " << row << " column " << column;
            }
    }
}

void Press(QWidget* Widget, Qt::Key Key, const QString& Text = {}, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
    QCoreApplication::sendEvent(Widget, &press);
}

TEST_F(TerminalArea, TypingGoesOnAtTheEnd)
{
    std::vector<uint16_t> keys;
    memo.OnKeyDown = [&](TComponent*, uint16_t& Key, TShiftState) {
        keys.push_back(Key);
        if (Key == 'Q') Key = 0; // a handler may keep the memo from handling a key
    };
    memo.SetEnabled(true);
    memo.Lines().Add("prompt>");
    Press(memo.Handle(), Qt::Key_A, "a");
    Press(memo.Handle(), Qt::Key_Q, "q");
    Press(memo.Handle(), Qt::Key_Left);
    Press(memo.Handle(), Qt::Key_unknown, "\xd0\x96"); // a Cyrillic letter from the keyboard layout
    Press(memo.Handle(), Qt::Key_Backspace, "\b");     // takes the whole two-byte letter off
    Press(memo.Handle(), Qt::Key_B, "b");
    Press(memo.Handle(), Qt::Key_Return, "\r");
    Press(memo.Handle(), Qt::Key_C, "c");
    EXPECT_EQ(keys, (std::vector<uint16_t>{'A', 'Q', 37, 0, 8, 'B', 13, 'C'}));
    // After an Add the caret stands on the empty line behind it.
    EXPECT_EQ(memo.Lines().Count(), 3);
    EXPECT_EQ(memo.Lines()[0], "prompt>");
    EXPECT_EQ(memo.Lines()[1], "ab");
    EXPECT_EQ(memo.Lines()[2], "c");
}

} // namespace
