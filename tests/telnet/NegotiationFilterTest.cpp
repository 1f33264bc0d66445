// The negotiation filter on bytes alone: blocks in, text, replies and echo events out.

#include <gtest/gtest.h>

#include "Bytes.h"

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "ReferenceFilter.h"
#include "TIdNegotiationFilter.h"

namespace {

using Bytes = std::string;


// Records writes and events in one list, in the order they happen.
class RecordingPeer : public TIdNegotiationPeer {
public:
    void SendAndClear(AnsiString& Reply) override
    {
        log.push_back("send " + Hex(Reply));
        Reply.clear();
    }
    void DoTelnetCommand(TTelnetCommand Status) override { log.push_back("event " + std::to_string(int(Status))); }
    AnsiString& TerminalName() override { return terminal; }

    static std::string Hex(const Bytes& b)
    {
        std::string s;
        for (unsigned char c : b) s += (s.empty() ? "" : " ") + std::to_string(c);
        return s;
    }

    std::vector<std::string> log;
    AnsiString terminal = "dumb";
};

const std::string kDumbReply = "send 255 250 24 0 100 117 109 98 255 240";

struct FilterCase {
    const char* name;
    std::vector<Bytes> blocks;
    std::vector<Bytes> texts;             // one per block
    std::vector<std::string> effects;     // writes and events across all blocks, in order
    TNegotiationState stateAfter = nsData;
    const char* terminal = "dumb";
};

const std::vector<FilterCase> kCases = {
    {"plain text", {B({'h', 'i', 13, 10})}, {B({'h', 'i', 13, 10})}, {}},
    {"empty block", {""}, {""}, {}},
    {"zero bytes kept", {B({0, 'a', 0})}, {B({0, 'a', 0})}, {}},
    {"do terminal type", {B({255, 253, 24})}, {""}, {"send 255 251 24"}},
    {"will echo", {B({255, 251, 1})}, {""}, {"event 0", "send 255 253 1"}},
    {"will other refused", {B({255, 251, 3})}, {""}, {"send 255 254 3"}},
    {"will end of record", {B({255, 251, 25})}, {""}, {"send 255 253 25"}},
    {"do echo", {B({255, 253, 1})}, {""}, {"event 1", "send 255 251 1"}},
    {"do other refused", {B({255, 253, 31})}, {""}, {"send 255 252 31"}},
    {"wont echo", {B({255, 252, 1})}, {""}, {"event 1", "send 255 254 1"}},
    {"wont end of record", {B({255, 252, 25})}, {""}, {"send 255 254 25"}},
    {"dont echo", {B({255, 254, 1})}, {""}, {"event 2", "send 255 252 1"}},
    {"dont terminal type", {B({255, 254, 24})}, {""}, {"send 255 252 24"}},
    {"echo requests in a row",
     {B({255, 251, 1, 255, 253, 1, 255, 252, 1, 255, 254, 1})},
     {""},
     {"event 0", "send 255 253 1", "event 1", "send 255 251 1", "event 1", "send 255 254 1", "event 2",
      "send 255 252 1"}},
    {"option byte 255", {B({255, 251, 255, 'a'})}, {"a"}, {"send 255 254 255"}},
    {"request inside text", {B({'a', 'b', 255, 253, 24, 'c', 'd'})}, {"abcd"}, {"send 255 251 24"}},
    {"request split after verb", {B({255, 253}), B({24, 'x'})}, {"", "x"}, {"send 255 251 24"}},
    {"terminal type send", {B({255, 250, 24, 1, 255, 240})}, {""}, {kDumbReply}},
    {"terminal type of any option", {B({255, 250, 31, 1, 255, 240})}, {""}, {kDumbReply}},
    {"send as last of several data bytes", {B({255, 250, 24, 0, 'x', 1, 255, 240})}, {""}, {kDumbReply}},
    {"send not last", {B({255, 250, 24, 1, 2, 255, 240})}, {""}, {}},
    {"no data", {B({255, 250, 24, 255, 240})}, {""}, {}},
    {"SB ends the last subnegotiation", {B({255, 250, 24, 1, 255, 250, 24, 1, 255, 240})}, {""},
     {kDumbReply, kDumbReply}},
    {"second subnegotiation without data", {B({255, 250, 24, 1, 255, 240, 255, 250, 24, 255, 240})}, {""},
     {kDumbReply}},
    {"other command ends subnegotiation", {B({255, 250, 24, 1, 255, 'A', 'z', 'z'})}, {"zz"}, {}},
    {"split after SB option", {B({255, 250, 24}), B({1, 255, 240})}, {"", ""}, {kDumbReply}},
    {"split after SB", {B({255, 250}), B({24, 1, 255, 240})}, {"", ""}, {kDumbReply}},
    {"split before IAC SE", {B({255, 250, 24, 1}), B({255, 240})}, {"", ""}, {}},
    {"split between IAC and SE", {B({255, 250, 24, 1, 255}), B({240})}, {"", ""}, {}},
    {"unknown command dropped", {B({'a', 255, 'x', 'b'})}, {"ab"}, {}},
    {"AYT dropped", {B({'a', 255, 246, 'b'})}, {"ab"}, {}},
    {"doubled IAC", {B({'a', 'b', 255, 255, 'c', 'd'})}, {B({'a', 'b', 255, 'c', 'd'})}, {}},
    {"doubled IAC alone", {B({255, 255})}, {B({255})}, {}},
    {"doubled IAC split", {B({255}), B({255, 'x'})}, {"", B({255, 'x'})}, {}},
    {"SB IAC skips one byte", {B({255, 250, 255, 'x', 'y', 'z'})}, {"yz"}, {}},
    {"data byte 255 last", {B({255, 250, 24, 1, 255, 255, 255, 240})}, {""}, {}},
    {"data byte 255 before SEND", {B({255, 250, 24, 255, 255, 1, 255, 240})}, {""}, {kDumbReply}},
    {"unfinished command stays", {B({'a', 255})}, {"a"}, {}, nsCommand},
    {"unfinished subnegotiation stays", {B({255, 250, 24, 1, 255})}, {""}, {}, nsSubCommand},
    {"empty terminal becomes dumb", {B({255, 250, 24, 1, 255, 240})}, {""}, {kDumbReply}, nsData, ""},
    {"own terminal name", {B({255, 250, 24, 1, 255, 240})}, {""},
     {"send 255 250 24 0 118 116 49 48 48 255 240"}, nsData, "vt100"},
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, TextRepliesEventsAndState)
{
    const FilterCase& c = GetParam();
    TIdNegotiationFilter filter;
    RecordingPeer peer;
    peer.terminal = c.terminal;
    ASSERT_EQ(c.blocks.size(), c.texts.size());
    for (size_t i = 0; i < c.blocks.size(); ++i)
        EXPECT_EQ(filter.ProcessIncoming(c.blocks[i], peer), c.texts[i]) << "block " << i;
    EXPECT_EQ(peer.log, c.effects);
    EXPECT_EQ(filter.NegotiationState, c.stateAfter);
    if (std::string(c.terminal).empty()) {
        EXPECT_EQ(peer.terminal, "dumb");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(NegotiationFilter, EveryCommandByteBelowSBIsDroppedWithItsIAC)
{
    for (int command = 0; command < 250; ++command) {
        TIdNegotiationFilter filter;
        RecordingPeer peer;
        EXPECT_EQ(filter.ProcessIncoming(B({'a', 255, command, 'b'}), peer), "ab") << command;
        EXPECT_TRUE(peer.log.empty());
    }
}

// The policy answers every option; only four requests are accepted.
TEST(NegotiationFilter, EveryOptionGetsOneReply)
{
    const struct {
        int request, acceptVerb, refuseVerb;
        std::vector<int> accepted;
    } verbs[] = {{251, 253, 254, {1, 25}}, {253, 251, 252, {1, 24}}, {252, 254, 254, {}}, {254, 252, 252, {}}};
    for (const auto& v : verbs) {
        for (int option = 0; option < 256; ++option) {
            TIdNegotiationFilter filter;
            RecordingPeer peer;
            filter.ProcessIncoming(B({255, v.request, option}), peer);
            const bool accepted = std::find(v.accepted.begin(), v.accepted.end(), option) != v.accepted.end();
            ASSERT_FALSE(peer.log.empty());
            EXPECT_EQ(peer.log.back(), "send " + RecordingPeer::Hex(B({255, accepted ? v.acceptVerb : v.refuseVerb,
                                                                         option})))
                << v.request << " " << option;
        }
    }
}

// A reply that cannot go out ends the call at once and leaves the state at the triggering byte.
TEST(NegotiationFilter, FailingWriteStopsTheBlockAndKeepsTheState)
{
    struct FailingPeer : RecordingPeer {
        void SendAndClear(AnsiString&) override { throw Exception("write failed"); }
    };
    const struct {
        Bytes block;
        TNegotiationState state;
    } cases[] = {
        {B({'a', 255, 253, 24, 'b'}), nsDo},
        {B({255, 251, 3}), nsWill},
        {B({255, 252, 3}), nsWont},
        {B({255, 254, 3}), nsDont},
        {B({255, 250, 24, 1, 255, 240, 'c'}), nsSubCommand},
    };
    for (const auto& c : cases) {
        TIdNegotiationFilter filter;
        FailingPeer peer;
        EXPECT_THROW(filter.ProcessIncoming(c.block, peer), Exception);
        EXPECT_EQ(filter.NegotiationState, c.state);
    }
}

TEST(NegotiationFilter, FailingEchoHandlerSendsNoReply)
{
    struct ThrowingEvents : RecordingPeer {
        void DoTelnetCommand(TTelnetCommand) override { throw Exception("handler failed"); }
    };
    TIdNegotiationFilter filter;
    ThrowingEvents peer;
    EXPECT_THROW(filter.ProcessIncoming(B({255, 251, 1}), peer), Exception);
    EXPECT_TRUE(peer.log.empty());
    EXPECT_EQ(filter.NegotiationState, nsWill);
}

} // namespace

// The scanning filter against the byte-at-a-time reference on random streams cut into random
// blocks: the same text, the same replies and events in the same order, the same state.
namespace {

TEST(NegotiationFilter, MatchesTheByteAtATimeTableOnRandomStreams)
{
    std::mt19937 rng(20261215);
    // Mostly the bytes that matter to the table, some text.
    const unsigned char alphabet[] = {255, 255, 255, 250, 251, 252, 253, 254, 240, 1, 24, 25, 0, 'a', 'z', 241};
    for (int round = 0; round < 3000; ++round) {
        std::string stream(rng() % 64, '\0');
        for (char& c : stream) c = char(alphabet[rng() % sizeof alphabet]);
        TIdNegotiationFilter filter;
        EffectPeer peer;
        ReferenceFilter reference;
        std::string text, expected;
        for (size_t at = 0; at < stream.size();) {
            const size_t size = rng() % 8; // an empty block now and then
            const std::string block = stream.substr(at, size);
            text += filter.ProcessIncoming(block, peer);
            expected += reference.Process(block);
            at += block.size();
        }
        ASSERT_EQ(text, expected) << "round " << round;
        ASSERT_EQ(peer.effects, reference.effects) << "round " << round;
        ASSERT_EQ(filter.NegotiationState, reference.state) << "round " << round;
    }
}

} // namespace
