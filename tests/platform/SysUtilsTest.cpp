/*
 * Checks the conversion of text to a 32-bit integer, and two text helpers, against exact results.
 * Accepted texts must give their value; rejected ones must throw EConvertError with the text
 * quoted in the message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SysUtils.h"

namespace {

TEST(StrToInt, AcceptedForms)
{
    // clang-format off
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"23", 23},          {" 23", 23},         {"   +23", 23},        {"-23", -23},
        {"$17", 23},         {"0x17", 23},        {"0X17", 23},         {"$fF", 255},
        {"-$10", -16},       {"007", 7},          {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", INT32_MAX},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectedFormsNameTheText)
{
    // Leading spaces pass, but a trailing space or a leading tab does not. Hex is held to the
    // signed range too: $80000000 is refused, not wrapped to INT32_MIN.
    for (const char* text : {"", "23 ", " ", "+", "abc", "2 3", "$", "0x", "$G", "2147483648", "-2147483649",
                             "$80000000", "99999999999999999999", "\t23", "1.0"}) {
        EXPECT_THAT([&] { StrToInt(text); }, ::testing::ThrowsMessage<EConvertError>(::testing::StrEq(
                                                 "'" + std::string(text) + "' is not a valid integer value")));
    }
}

TEST(TextRoutines, TrimRightAndReplace)
{
    EXPECT_EQ(TrimRight("abc\r\n"), "abc");
    // The length 5 keeps the bytes after the NUL, which a plain literal would lose.
    EXPECT_EQ(TrimRight(std::string("a\0 \t\x01", 5)), "a");
    EXPECT_EQ(TrimRight(" a b "), " a b");
    // 0xFF is negative in a signed char, so a signed comparison with the space would strip it.
    EXPECT_EQ(TrimRight("\xff "), "\xff");
    EXPECT_EQ(TrimRight(" \r\n"), "");
    EXPECT_EQ(StringReplaceAll("a\nb\n\nc", "\n", ""), "abc");
    // Replaced text is not searched again; otherwise this would never end.
    EXPECT_EQ(StringReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(StringReplaceAll("abc", "", "x"), "abc");
}

} // namespace
