/*
 * Checks that TelnetFilter splits a received byte stream into plain data and telnet events,
 * however the stream is divided between calls. feed returns the data bytes and adds the events it
 * completes to the caller's vector, while a half-read sequence waits inside the filter for the
 * next call. One parameterised body takes a table of inputs and tries each at every cut position.
 * Two further tests cover the length cap on subnegotiations and the dropping of a half-read
 * sequence by reset.
 */
#include "TelnetFilter.h"
#include "Bytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Readable failures: the event as its telnet bytes would be written.
void PrintTo(const TelnetFilter::Event& e, std::ostream* os)
{
    *os << "{" << int(e.command) << " " << int(e.option) << " " << ::testing::PrintToString(e.data) << "}";
}

namespace {

using Event = TelnetFilter::Event;
using T = TelnetFilter;

struct FilterCase {
    const char* name;
    std::string input;
    std::string data;
    std::vector<Event> events;

    // GoogleTest finds this friend by argument lookup and prints a row by its name; without it, a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

// GoogleTest accepts only letters, digits and underscores in a parameter name and wants each name
// once, so the rows are named without blanks.
std::string caseName(const ::testing::TestParamInfo<FilterCase>& info)
{
    return info.param.name;
}

class TelnetFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TelnetFilterCases, SeparatesDataAndCommandsWhereverTheInputIsCut)
{
    const auto& c = GetParam();
    // Both ends are included, so one of the two parts may be empty. For "a", Iac, Iac, "b" there
    // are five cuts, and cut 2 falls between the two Iac bytes.
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
        TelnetFilter filter;
        std::vector<Event> events;
        std::string data = filter.feed(c.input.substr(0, cut), events);
        // The same events vector goes into both calls, so an event begun in the first part and
        // finished in the second must appear exactly once.
        data += filter.feed(c.input.substr(cut), events);
        EXPECT_EQ(data, c.data) << "cut after " << cut;
        EXPECT_EQ(events, c.events) << "cut after " << cut;
    }
}

// Strings holding a zero byte are given with a length or through B, since a plain literal would
// end at the zero. In SubnegotiationWithoutSe a different command arrives where Se is due: the
// bytes gathered so far come out as the Sb event, then Do 1 follows as its own event, and "z" is
// data again.
INSTANTIATE_TEST_SUITE_P(
    Inputs, TelnetFilterCases,
    ::testing::Values(
        FilterCase{"PlainText", "print(1)\r\n", "print(1)\r\n", {}},
        FilterCase{"EscapedIac",
                   "a" + B({T::Iac, T::Iac}) + "b",
                   "a\xff"
                   "b",
                   {}},
        FilterCase{"OptionInsideText", "pr" + B({T::Iac, T::Will, 31}) + "int", "print", {Event{T::Will, 31, {}}}},
        FilterCase{"AllFourVerbs",
                   B({T::Iac, T::Do, 1, T::Iac, T::Dont, 3, T::Iac, T::Will, 24, T::Iac, T::Wont, 34}),
                   "",
                   {Event{T::Do, 1, {}}, Event{T::Dont, 3, {}}, Event{T::Will, 24, {}}, Event{T::Wont, 34, {}}}},
        FilterCase{"TerminalType",
                   "x" + B({T::Iac, T::Sb, 24, 0}) + "XTERM" + B({T::Iac, T::Se}) + "y",
                   "xy",
                   {Event{T::Sb, 24, std::string("\0XTERM", 6)}}},
        FilterCase{"IacInsideSubnegotiation",
                   B({T::Iac, T::Sb, 24, 0, 'a', T::Iac, T::Iac, 'b', T::Iac, T::Se}),
                   "",
                   {Event{T::Sb, 24, B({0, 'a', 0xff, 'b'})}}},
        FilterCase{"SubnegotiationWithoutSe",
                   B({T::Iac, T::Sb, 24, 0, 'v', 't', T::Iac, T::Do, 1}) + "z",
                   "z",
                   {Event{T::Sb, 24, B({0, 'v', 't'})}, Event{T::Do, 1, {}}}},
        FilterCase{"CommandsWithoutOption", B({'a', T::Iac, 241, 'b', T::Iac, 249, 'c'}), "abc", {}},
        FilterCase{"CrNulIsCr", "a\r" + B({0}) + "b\r\n", "a\rb\r\n", {}},
        FilterCase{"NulElsewhereStays", B({'a', 0, 'b'}), B({'a', 0, 'b'}), {}}),
    caseName);

TEST(TelnetFilter, CutsOverlongSubnegotiations)
{
    TelnetFilter filter;
    std::vector<Event> events;
    const std::string junk(T::MaxSubnegotiation * 4, 'x');
    // The filter must go on swallowing the excess up to Se after its buffer is full; if it stopped
    // at the cap, the remaining x bytes would turn up in the data before "after".
    const std::string data = filter.feed(B({T::Iac, T::Sb, 24}) + junk + B({T::Iac, T::Se}) + "after", events);
    EXPECT_EQ(data, "after");
    // Asserted, because the next line indexes the first event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data.size(), T::MaxSubnegotiation);
}

TEST(TelnetFilter, ResetForgetsAHalfReadCommand)
{
    TelnetFilter filter;
    std::vector<Event> events;
    // The lone Iac is held back, neither returned as data nor reported.
    EXPECT_EQ(filter.feed(B({'a', T::Iac}), events), "a");
    filter.reset();
    // After the reset the Will byte, 0xfb, is ordinary data. Had the Iac been remembered, Will and
    // "b" would have been read as a command with its option, giving an event and no data.
    EXPECT_EQ(filter.feed(B({T::Will}) + "b", events),
              "\xfb"
              "b");
    EXPECT_TRUE(events.empty());
}

} // namespace
