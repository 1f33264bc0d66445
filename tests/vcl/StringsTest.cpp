// The memo's line list over its store: the final empty line that Count leaves out, reading past
// either end, Add into the final empty line or behind a typed one, and one repaint per Add.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TStrings.h"

namespace {

std::vector<std::string> All(const TLineStore& Store)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < Store.Count(); ++i) lines.emplace_back(Store.Line(i));
    return lines;
}

TEST(Strings, StartsWithTheEmptyLineTypingGoesOn)
{
    TLineStore store;
    TStrings lines(store, nullptr);
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(All(store), std::vector<std::string>{""});
    for (const int index : {-1, 0, 1}) EXPECT_EQ(lines[index], "") << index;
}

TEST(Strings, AddGoesIntoTheFinalEmptyLineOrBehindATypedOne)
{
    TLineStore store;
    int changes = 0;
    TStrings lines(store, [&] { ++changes; });
    lines.Add("");
    lines.Add(std::string("a\rb\0c", 5));
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[1], std::string("a\rb\0c", 5));
    EXPECT_EQ(lines[2], "") << "the final empty line reads as empty";

    store.AppendToLast("typed"); // the user typed on the final line
    EXPECT_EQ(lines.Count(), 3);
    lines.Add("x");
    EXPECT_EQ(All(store), (std::vector<std::string>{"", std::string("a\rb\0c", 5), "typed", "x"}));
    EXPECT_EQ(lines.Count(), 4);
    lines.Add("y");
    EXPECT_EQ(lines[4], "y");
    EXPECT_EQ(changes, 4);
}

} // namespace
