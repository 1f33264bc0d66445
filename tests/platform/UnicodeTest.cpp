// UTF-8 and UTF-16 of the code points at every boundary of their forms, and the byte sequences
// that are no UTF-8.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Unicode.h"

namespace {

// One code point with the exact bytes and units it must become. U+0000 needs a string built by
// length, since a literal would end at its NUL and come out empty.
struct FormsCase {
    char32_t code;
    std::string utf8;
    std::u16string utf16;
};

TEST(Unicode, CodePointsAtEveryBoundaryTravelBothWays)
{
    // The rows sit on both sides of each change of length, such as U+07FF with two bytes and
    // U+0800 with three. Above U+FFFF the UTF-16 form is a pair: U+1F600 less 0x10000 is 0xF600,
    // whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    const FormsCase kCases[] = {
        {0x0000, std::string(1, '\0'), {0x0000}},
        {0x0041, "A", {0x0041}},
        {0x007F, "\x7F", {0x007F}},
        {0x0080, "\xC2\x80", {0x0080}},
        {0x07FF, "\xDF\xBF", {0x07FF}},
        {0x0800, "\xE0\xA0\x80", {0x0800}},
        {0xD7FF, "\xED\x9F\xBF", {0xD7FF}},
        {0xD800, "\xED\xA0\x80", {0xD800}}, // a lone surrogate: the bytes of its value
        {0xDFFF, "\xED\xBF\xBF", {0xDFFF}},
        {0xE000, "\xEE\x80\x80", {0xE000}},
        {0xFFFD, "\xEF\xBF\xBD", {0xFFFD}},
        {0xFFFF, "\xEF\xBF\xBF", {0xFFFF}},
        {0x10000, "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {0x1F600, "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {0x10FFFF, "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    };
    for (const FormsCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t(c.code));
        // The text starts with a character of its own to show that the routine appends and does
        // not overwrite.
        std::string utf8 = "<";
        Unicode::AppendUtf8(utf8, c.code);
        EXPECT_EQ(utf8, "<" + c.utf8);

        char32_t decoded = 0;
        // More bytes follow, the first a stray continuation byte. The count returned must cover
        // the first sequence alone: 1 for "A", 4 for U+1F600.
        EXPECT_EQ(Unicode::DecodeUtf8(c.utf8 + "\x80tail", decoded), c.utf8.size());
        EXPECT_EQ(decoded, c.code);

        std::u16string utf16 = u"<";
        Unicode::AppendUtf16(utf16, c.code);
        EXPECT_EQ(utf16, u"<" + c.utf16);
        std::wstring wide; // the Windows calls' units: the same ones
        Unicode::AppendUtf16(wide, c.code);
        // Copied unit by unit, so a pair is expected as two elements even where wchar_t could hold
        // the whole code point.
        EXPECT_EQ(wide, std::wstring(c.utf16.begin(), c.utf16.end()));
        if (c.utf16.size() == 2) {
            EXPECT_TRUE(Unicode::IsHighSurrogate(c.utf16[0]));
            EXPECT_TRUE(Unicode::IsLowSurrogate(c.utf16[1]));
            EXPECT_EQ(Unicode::FromSurrogates(c.utf16[0], c.utf16[1]), c.code);
        }
    }
}

// A result of 0 is the sign of refusal, and it can't be confused with U+0000, which decodes to
// code 0 with a length of 1. Overlong forms are refused although their bits give a valid code
// point, and F4 90 80 80 because it would be 0x110000, one past the last.
TEST(Unicode, BytesThatAreNoSequenceDecodeToNothing)
{
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"nothing", ""},
        {"a stray continuation byte", "\x80"},
        {"the last continuation byte alone", "\xBF"},
        {"two bytes for U+0000", "\xC0\x80"},
        {"two bytes for U+007F", "\xC1\xBF"},
        {"three bytes for U+07FF", "\xE0\x9F\xBF"},
        {"four bytes for U+FFFF", "\xF0\x8F\xBF\xBF"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"a lead byte beyond any code point", "\xF5\x80\x80\x80"},
        {"a byte UTF-8 never has", "\xFF"},
        {"cut off after the lead", "\xC2"},
        {"cut off after a continuation", "\xE2\x82"},
        {"cut off in four", "\xF0\x9F\x98"},
        {"a letter where a continuation belongs", std::string("\xC2") + "A"},
        {"a lead where a continuation belongs", "\xE2\xC2\xA1"},
    };
    for (const auto& c : kCases) {
        char32_t code = 0;
        EXPECT_EQ(Unicode::DecodeUtf8(c.bytes, code), 0u) << c.name;
    }
}

TEST(Unicode, SurrogatesAreTheUnitsFromD800ToDFFF)
{
    // The unit is a char32_t so that larger values can be tried: 0x1D800 cut to 16 bits would be
    // 0xD800 and wrongly pass as a high surrogate.
    const struct {
        char32_t unit;
        bool high, low;
    } kCases[] = {
        {0xD7FF, false, false}, {0xD800, true, false},   {0xDBFF, true, false},
        {0xDC00, false, true},  {0xDFFF, false, true},   {0xE000, false, false},
        {0x0041, false, false}, {0x1D800, false, false}, // a code point, not a unit
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.unit));
        EXPECT_EQ(Unicode::IsHighSurrogate(c.unit), c.high);
        EXPECT_EQ(Unicode::IsLowSurrogate(c.unit), c.low);
        EXPECT_EQ(Unicode::IsSurrogate(c.unit), c.high || c.low);
    }
}

} // namespace
