// What a screen reader is offered of the terminal area's lines, the same on every toolkit: each
// line as painted, and no more than the bound however much the store holds.

#include <gtest/gtest.h>

#include <string>

#include "TLineStore.h"
#include "TReaderText.h"

namespace {

TEST(ReaderText, EachLineAsPaintedJoinedBySeparator)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    const Case kCases[] = {
        {"control bytes as their pictures, a tab as the space it is", "ip\t1\r", u"ip\t1\u240D"},
        {"delete and a C1 control", "a\x7f\xc2\x85", u"a\u2421\uFFFD"},
        {"a byte that begins no character", "caf\xe9", u"caf\uFFFD"},
        {"a character beyond the basic plane", "\xf0\x9f\x98\x80!", u"\U0001F600!"},
        {"a mark that begins its line", "\xcc\x81x", u"\u25CC\u0301x"},
        {"a mark after a letter", "e\xcc\x81", u"e\u0301"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TLineStore store;
        store.Add(c.bytes);
        store.Add("next");
        EXPECT_EQ(TReaderText::Offered(store, u"\r\n"), c.text + u"\r\nnext");
        std::vector<TTerminalCell> cells;
        std::u16string line;
        TReaderText::AppendLine(line, store, 0, cells);
        EXPECT_EQ(line, c.text);
        size_t units = 0;
        for (const TTerminalCell& cell : cells) units += TReaderText::Units(cell);
        EXPECT_EQ(units, c.text.size());
    }
}

TEST(ReaderText, OffersTheLastLinesThatFitTheBound)
{
    TLineStore store;
    const std::string line(99, 'x');
    const size_t lines = 2 * TReaderText::kMaxUnits / 100;
    for (size_t i = 0; i < lines; ++i) store.Add(std::to_string(i % 10) + line);
    const std::u16string text = TReaderText::Offered(store, u"\n");
    EXPECT_LE(text.size(), TReaderText::kMaxUnits);
    EXPECT_GT(text.size(), TReaderText::kMaxUnits - 101);
    // Whole lines, the newest last.
    EXPECT_EQ(text.size() % 101, 100U);
    EXPECT_EQ(text.substr(text.size() - 100),
              std::u16string(1, char16_t(u'0' + (lines - 1) % 10)) + std::u16string(99, u'x'));
}

TEST(ReaderText, OffersTheEndOfALastLineTooLongForTheBound)
{
    TLineStore store;
    store.Add("before");
    // A character beyond the basic plane takes two units: the cut never splits one.
    std::string line = "\xf0\x9f\x98\x80";
    for (size_t i = 0; i < TReaderText::kMaxUnits; ++i) line += (i % 2 == 0) ? "\xf0\x9f\x98\x80" : "y";
    store.Add(line);
    const std::u16string text = TReaderText::Offered(store, u"\n");
    EXPECT_LE(text.size(), TReaderText::kMaxUnits);
    EXPECT_GE(text.size(), TReaderText::kMaxUnits - 1);
    EXPECT_FALSE(text.front() >= 0xDC00 && text.front() <= 0xDFFF) << "begins inside a surrogate pair";
    EXPECT_EQ(text.back(), u'y');
}

} // namespace
