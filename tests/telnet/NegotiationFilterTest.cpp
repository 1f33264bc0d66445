// The negotiation filter on bytes alone: blocks in, text, replies and echo events out.

#include <gtest/gtest.h>

#include "Bytes.h"

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "Exception.h"
#include "RecordingPeer.h"
#include "ReferenceFilter.h"
#include "TIdNegotiationFilter.h"

namespace {

using Bytes = std::string;
using namespace TelnetByte;
using TelnetOption::ECHO;
using TelnetOption::END_OF_RECORD;
using TelnetOption::TERMINAL_TYPE;

// kCases copies this value while it is initialised, so it must be defined above it.
const TelnetEffect kDumbReply = TerminalTypeIs("dumb");

// One row of the table. The last two fields have defaults, so a row names them only when its
// stream ends inside a command or its terminal is not "dumb".
struct FilterCase {
    const char* name;
    std::vector<Bytes> blocks;
    std::vector<Bytes> texts;          // one per block
    std::vector<TelnetEffect> effects; // writes and events across all blocks, in order
    TNegotiationState stateAfter = nsData;
    const char* terminal = "dumb";
};

// Rows worth knowing before a change: only the last data byte of a subnegotiation decides about
// the reply. Data 0, 'x', 1 is answered, while 1, 2 is not, and option 31 is answered like 24. The
// split rows show that a command begun in one block is finished by the next: after a block of 255
// alone, which gives no text, the block 255, 'x' gives both of its bytes as text.
const std::vector<FilterCase> kCases = {
    {"plain text", {B({'h', 'i', 13, 10})}, {B({'h', 'i', 13, 10})}, {}},
    {"empty block", {""}, {""}, {}},
    {"zero bytes kept", {B({0, 'a', 0})}, {B({0, 'a', 0})}, {}},
    {"do terminal type", {B({255, 253, 24})}, {""}, {ReplyOf(WILL, TERMINAL_TYPE)}},
    {"will echo", {B({255, 251, 1})}, {""}, {EventOf(tcmPeerEchoes), ReplyOf(DO, ECHO)}},
    {"will other refused", {B({255, 251, 3})}, {""}, {ReplyOf(DONT, 3)}},
    {"will end of record", {B({255, 251, 25})}, {""}, {ReplyOf(DO, END_OF_RECORD)}},
    {"do echo", {B({255, 253, 1})}, {""}, {EventOf(tcmEchoLocally), ReplyOf(WILL, ECHO)}},
    {"do other refused", {B({255, 253, 31})}, {""}, {ReplyOf(WONT, 31)}},
    {"wont echo", {B({255, 252, 1})}, {""}, {EventOf(tcmEchoLocally), ReplyOf(DONT, ECHO)}},
    {"wont end of record", {B({255, 252, 25})}, {""}, {ReplyOf(DONT, END_OF_RECORD)}},
    {"dont echo", {B({255, 254, 1})}, {""}, {EventOf(tcmNoEcho), ReplyOf(WONT, ECHO)}},
    {"dont terminal type", {B({255, 254, 24})}, {""}, {ReplyOf(WONT, TERMINAL_TYPE)}},
    {"echo requests in a row",
     {B({255, 251, 1, 255, 253, 1, 255, 252, 1, 255, 254, 1})},
     {""},
     {EventOf(tcmPeerEchoes), ReplyOf(DO, ECHO), EventOf(tcmEchoLocally), ReplyOf(WILL, ECHO), EventOf(tcmEchoLocally),
      ReplyOf(DONT, ECHO), EventOf(tcmNoEcho), ReplyOf(WONT, ECHO)}},
    {"option byte 255", {B({255, 251, 255, 'a'})}, {"a"}, {ReplyOf(DONT, 255)}},
    {"request inside text", {B({'a', 'b', 255, 253, 24, 'c', 'd'})}, {"abcd"}, {ReplyOf(WILL, TERMINAL_TYPE)}},
    {"request split after verb", {B({255, 253}), B({24, 'x'})}, {"", "x"}, {ReplyOf(WILL, TERMINAL_TYPE)}},
    {"terminal type send", {B({255, 250, 24, 1, 255, 240})}, {""}, {kDumbReply}},
    {"terminal type of any option", {B({255, 250, 31, 1, 255, 240})}, {""}, {kDumbReply}},
    {"send as last of several data bytes", {B({255, 250, 24, 0, 'x', 1, 255, 240})}, {""}, {kDumbReply}},
    {"send not last", {B({255, 250, 24, 1, 2, 255, 240})}, {""}, {}},
    {"no data", {B({255, 250, 24, 255, 240})}, {""}, {}},
    {"SB ends the last subnegotiation",
     {B({255, 250, 24, 1, 255, 250, 24, 1, 255, 240})},
     {""},
     {kDumbReply, kDumbReply}},
    {"second subnegotiation without data",
     {B({255, 250, 24, 1, 255, 240, 255, 250, 24, 255, 240})},
     {""},
     {kDumbReply}},
    {"other command ends subnegotiation", {B({255, 250, 24, 1, 255, 'A', 'z', 'z'})}, {"zz"}, {}},
    {"split after SB option", {B({255, 250, 24}), B({1, 255, 240})}, {"", ""}, {kDumbReply}},
    {"split after SB", {B({255, 250}), B({24, 1, 255, 240})}, {"", ""}, {kDumbReply}},
    {"split before IAC SE", {B({255, 250, 24, 1}), B({255, 240})}, {"", ""}, {kDumbReply}},
    {"split between IAC and SE", {B({255, 250, 24, 1, 255}), B({240})}, {"", ""}, {kDumbReply}},
    {"split before SEND after data", {B({255, 250, 24, 0, 'x'}), B({1, 255, 240})}, {"", ""}, {kDumbReply}},
    {"split after SEND before more data", {B({255, 250, 24, 1}), B({2, 255, 240})}, {"", ""}, {}},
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
    {"own terminal name", {B({255, 250, 24, 1, 255, 240})}, {""}, {TerminalTypeIs("vt100")}, nsData, "vt100"},
};

// GoogleTest finds this through the argument's namespace, so it must stay in the namespace of
// FilterCase. A failure then shows the row's name instead of the struct's raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

// One filter and one peer serve all blocks of a row, so state carries over from block to block as
// it would on a connection.
TEST_P(FilterTable, TextRepliesEventsAndState)
{
    const FilterCase& c = GetParam();
    TIdNegotiationFilter filter;
    RecordingPeer peer;
    peer.terminal = c.terminal;
    // Stops here on a badly written row, before the loop could index past the end of texts.
    ASSERT_EQ(c.blocks.size(), c.texts.size());
    for (size_t i = 0; i < c.blocks.size(); ++i)
        EXPECT_EQ(filter.ProcessIncoming(c.blocks[i], peer), c.texts[i]) << "block " << i;
    EXPECT_EQ(peer.effects, c.effects);
    EXPECT_EQ(filter.NegotiationState, c.stateAfter);
    // The fallback name is also written back to the peer: a row that starts with an empty terminal
    // must leave "dumb" in the peer's own field.
    if (std::string(c.terminal).empty()) {
        EXPECT_EQ(peer.terminal, "dumb");
    }
}

// All that a run shows to the outside, in one value, so that a single comparison covers text,
// effects and final state.
struct Outcome {
    std::string text;
    std::vector<TelnetEffect> effects;
    TNegotiationState state;
    // Defaulted, so a field added to the struct joins the comparison by itself.
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& O, std::ostream* Out)
{
    *Out << "text " << ::testing::PrintToString(O.text) << ", state " << int(O.state) << ", effects {";
    for (const auto& e : O.effects) *Out << " " << e << ";";
    *Out << " }";
}

// Runs the blocks through a new filter and a new peer and joins the texts. The result does not
// tell where one block ended and the next began, so runs of the same bytes with different cuts can
// be compared directly.
Outcome Filtered(const std::vector<std::string_view>& Blocks, const char* Terminal)
{
    TIdNegotiationFilter filter;
    RecordingPeer peer;
    peer.terminal = Terminal;
    Outcome out;
    for (std::string_view block : Blocks) out.text += filter.ProcessIncoming(block, peer);
    out.effects = peer.effects;
    out.state = filter.NegotiationState;
    return out;
}

// The same bytes give the same text, writes, events and state however TCP cuts them: in two
// blocks at every position, and one byte at a time.
TEST_P(FilterTable, SameOutcomeWhereverTheStreamIsCut)
{
    const FilterCase& c = GetParam();
    std::string stream;
    for (const auto& block : c.blocks) stream += block;
    // The blocks below are views into stream, which therefore must stay alive and unchanged until
    // the last comparison.
    const std::string_view all = stream;
    const Outcome whole = Filtered({all}, c.terminal);
    // The bound is inclusive, so the first and last rounds have an empty block on one side. A
    // stream of 6 bytes gives 7 cuts, from 0 and 6 bytes to 6 and 0.
    for (size_t cut = 0; cut <= all.size(); ++cut)
        EXPECT_EQ(Filtered({all.substr(0, cut), all.substr(cut)}, c.terminal), whole) << "cut at " << cut;
    // One byte per call makes the filter carry its state across every boundary at once, where the
    // loop above tests one boundary at a time.
    std::vector<std::string_view> drip;
    for (size_t i = 0; i < all.size(); ++i) drip.push_back(all.substr(i, 1));
    EXPECT_EQ(Filtered(drip, c.terminal), whole) << "one byte at a time";
}

// Test names may hold only letters, digits and underscores, so "doubled IAC split" becomes
// doubled_IAC_split. Row names must still differ after this change, as GoogleTest refuses
// duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, FilterTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    // The cast matters because isalnum is undefined for a negative char.
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(NegotiationFilter, EveryCommandByteBelowSBIsDroppedWithItsIAC)
{
    // Covers 0 to 249; 250 opens a subnegotiation and would swallow the 'b'. That 'b' arriving as
    // text shows that the filter is back to plain data right after the command byte.
    for (int command = 0; command < 250; ++command) {
        TIdNegotiationFilter filter;
        RecordingPeer peer;
        EXPECT_EQ(filter.ProcessIncoming(B({'a', 255, command, 'b'}), peer), "ab") << command;
        EXPECT_TRUE(peer.effects.empty());
    }
}

// The policy answers every option; only four requests are accepted.
TEST(NegotiationFilter, EveryOptionGetsOneReply)
{
    // For each request, the verb that accepts, the verb that refuses and the options accepted.
    // WONT and DONT have an empty list and the same verb twice, as the answer to them does not
    // depend on the option.
    const struct {
        uint8_t request, acceptVerb, refuseVerb;
        std::vector<int> accepted;
    } verbs[] = {{WILL, DO, DONT, {ECHO, END_OF_RECORD}},
                 {DO, WILL, WONT, {ECHO, TERMINAL_TYPE}},
                 {WONT, DONT, DONT, {}},
                 {DONT, WONT, WONT, {}}};
    for (const auto& v : verbs) {
        for (int option = 0; option < 256; ++option) {
            // A new filter and peer for each of the 1024 requests keep one answer from influencing
            // the next.
            TIdNegotiationFilter filter;
            RecordingPeer peer;
            filter.ProcessIncoming(B({IAC, v.request, option}), peer);
            const bool accepted = std::find(v.accepted.begin(), v.accepted.end(), option) != v.accepted.end();
            // Must be an ASSERT: back() on an empty vector is undefined.
            ASSERT_FALSE(peer.effects.empty());
            // The reply is the last effect because an echo event comes before it: WILL with option
            // 1 records the event first and then DO.
            EXPECT_EQ(peer.effects.back(), ReplyOf(accepted ? v.acceptVerb : v.refuseVerb, uint8_t(option)))
                << ReplyOf(v.request, uint8_t(option));
        }
    }
}

// A reply that cannot go out ends the call at once and leaves the state at the triggering byte.
TEST(NegotiationFilter, FailingWriteStopsTheBlockAndKeepsTheState)
{
    // Only the write fails; events are still recorded as in the base class.
    struct FailingPeer : RecordingPeer {
        void SendAndClear(AnsiString&) override { throw Exception("write failed"); }
    };
    // The state expected is the one in which the byte that caused the reply was read. In 255, 251,
    // 3 the option byte 3 arrives in nsWill; in the subnegotiation the closing 240 arrives in
    // nsSubCommand. A reply that went out would have left nsData.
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

// The event is raised before the reply is written, so an exception from the handler leaves nothing
// sent. The state stays at the option byte, as with a failing write.
TEST(NegotiationFilter, FailingEchoHandlerSendsNoReply)
{
    struct ThrowingEvents : RecordingPeer {
        void DoTelnetCommand(TTelnetCommand) override { throw Exception("handler failed"); }
    };
    TIdNegotiationFilter filter;
    ThrowingEvents peer;
    EXPECT_THROW(filter.ProcessIncoming(B({255, 251, 1}), peer), Exception);
    EXPECT_TRUE(peer.effects.empty());
    EXPECT_EQ(filter.NegotiationState, nsWill);
}

// The scanning filter against the byte-at-a-time reference on random streams cut into random
// blocks: the same text, the same replies and events in the same order, the same state; and the
// same as the whole stream in one block.
TEST(NegotiationFilter, MatchesTheByteAtATimeTableOnRandomStreams)
{
    // The seed is fixed and the C++ standard defines this generator's output, so a failing round
    // number names the same stream on every run.
    std::mt19937 rng(20261215);
    // Mostly the bytes that matter to the table, some text.
    const unsigned char alphabet[] = {255, 255, 255, 250, 251, 252, 253, 254, 240, 1, 24, 25, 0, 'a', 'z', 241};
    for (int round = 0; round < 3000; ++round) {
        std::string stream(rng() % 64, '\0');
        // 255 fills three of the sixteen places in the alphabet, so commands, doubled 255s and
        // unfinished sequences turn up often.
        for (char& c : stream) c = char(alphabet[rng() % sizeof alphabet]);
        TIdNegotiationFilter filter;
        RecordingPeer peer;
        ReferenceFilter reference;
        std::string text, expected;
        // The position moves by the block's real size, because substr shortens the last one: at 60
        // of 63 bytes a size of 7 gives 3 bytes and ends the loop. A size of 0 stays in place and
        // draws again.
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
        const Outcome whole = Filtered({stream}, "dumb");
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        ASSERT_EQ((Outcome{text, peer.effects, filter.NegotiationState}), whole) << "round " << round;
    }
}

} // namespace
