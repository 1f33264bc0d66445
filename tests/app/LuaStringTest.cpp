// Typed text inside a double-quoted Lua string: the module's interpreter must read back exactly the
// typed bytes.

#include <gtest/gtest.h>

#include <string>

#include "LuaString.h"

namespace {

struct Escape {
    std::string typed;
    std::string escaped;
};

TEST(LuaString, TypedTextIsEscapedForADoubleQuotedString)
{
    const Escape kCases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"a\"b\\c", "a\\\"b\\\\c"},
        {" both ends ", " both ends "},
        {std::string(1, '\0'), "\\000"},
        {"\x01", "\\001"},
        {"\t\n\r", "\\009\\010\\013"},
        {"\x1f", "\\031"},
        {" ", " "},
        {"'", "'"},
        {"\x7f", "\x7f"},
        {"\xff", "\xff"},
        {"\xd0\x9f", "\xd0\x9f"},
    };
    for (const Escape& c : kCases) EXPECT_EQ(EscapeLuaString(c.typed), c.escaped) << c.typed;
}

} // namespace
