#include "TIdNegotiationFilter.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <limits>

#include "TelnetBytes.h"

namespace {

using namespace TelnetByte;

constexpr int kAnyOption = -1;
constexpr int kNoStatus = -1;

struct ReplyRule {
    uint8_t request;
    int option;
    uint8_t reply;
    int status;
};

// Only WILL ECHO, WILL END-OF-RECORD, DO ECHO and DO TERMINAL-TYPE are accepted; the first rule
// that matches a request decides. Nothing is remembered: a repeated request is answered again.
// RFC 1143 asks a party to keep each option's state and to leave unanswered a request that would
// not change it, so that two parties cannot answer each other for ever. This client departs from
// that on purpose: its answers are a fixed function of the request, the same bytes whatever came
// before, which keeps the filter free of per-option state that would have to outlive a block and
// a connection. A peer that keeps RFC 1143's state does not answer an answer, so no loop starts.
constexpr ReplyRule kReplyPolicy[] = {
    {WILL, TelnetOption::ECHO, DO, tcmPeerEchoes},
    {WILL, TelnetOption::END_OF_RECORD, DO, kNoStatus},
    {WILL, kAnyOption, DONT, kNoStatus},
    {DO, TelnetOption::ECHO, WILL, tcmEchoLocally},
    {DO, TelnetOption::TERMINAL_TYPE, WILL, kNoStatus},
    {DO, kAnyOption, WONT, kNoStatus},
    {WONT, TelnetOption::ECHO, DONT, tcmEchoLocally},
    {WONT, kAnyOption, DONT, kNoStatus},
    {DONT, TelnetOption::ECHO, WONT, tcmNoEcho},
    {DONT, kAnyOption, WONT, kNoStatus},
};

struct Reply {
    uint8_t verb = 0;
    int status = kNoStatus;
};

// The policy spread out over every request verb and option byte, so an answer is one look-up.
using ReplyTable = std::array<std::array<Reply, 256>, 4>;

constexpr ReplyTable BuildReplyTable()
{
    ReplyTable table{};
    for (int verb = 0; verb < 4; ++verb) {
        for (int option = 0; option < 256; ++option) {
            for (const ReplyRule& rule : kReplyPolicy) {
                if (rule.request == WILL + verb && (rule.option == kAnyOption || rule.option == option)) {
                    table[verb][option] = {rule.reply, rule.status};
                    break;
                }
            }
        }
    }
    return table;
}

constexpr ReplyTable kReplies = BuildReplyTable();

constexpr uint8_t RequestVerb(TNegotiationState State)
{
    switch (State) {
    case nsWill: return WILL;
    case nsDo: return DO;
    case nsWont: return WONT;
    default: return DONT;
    }
}

// The count now outlives a block; a peer that never ends its subnegotiation must not overflow it.
int CountUp(int Count, std::ptrdiff_t More)
{
    return More >= std::numeric_limits<int>::max() - Count ? std::numeric_limits<int>::max() : Count + int(More);
}

void Answer(uint8_t Request, uint8_t Option, TIdNegotiationPeer& Peer)
{
    const Reply& reply = kReplies[Request - WILL][Option];
    if (reply.status != kNoStatus) Peer.DoTelnetCommand(static_cast<TTelnetCommand>(reply.status));
    AnsiString bytes{char(IAC), char(reply.verb), char(Option)};
    Peer.SendAndClear(bytes);
}

} // namespace

// RFC 1091 asks for the IS reply only to SB TERMINAL-TYPE SEND. This client answers any
// subnegotiation whose last data byte is SEND, whatever its option byte, on purpose: of the
// options it agrees to, only TERMINAL-TYPE has a subnegotiation, and a peer sends SB only for an
// option agreed, so the option byte would tell nothing more; the answer stays a function of the
// data counted, with no option byte to keep from one block to the next.
void TIdNegotiationFilter::AnswerTerminalType(int Count, std::optional<uint8_t> LastData, TIdNegotiationPeer& Peer)
{
    if (Count == 0 || LastData != TerminalTypeCommand::SEND) return;
    AnsiString& terminal = Peer.TerminalName();
    if (terminal.empty()) terminal = "dumb";
    AnsiString reply{char(IAC), char(SB), char(TelnetOption::TERMINAL_TYPE), char(TerminalTypeCommand::IS)};
    reply.append(terminal).append({char(IAC), char(SE)});
    Peer.SendAndClear(reply);
}

void TIdNegotiationFilter::Keep(TNegotiationState State, int Count, std::optional<uint8_t> LastData)
{
    NegotiationState = State;
    SubnegotiationCount = Count;
    SubnegotiationLastData = LastData;
}

AnsiString TIdNegotiationFilter::ProcessIncoming(std::string_view Block, TIdNegotiationPeer& Peer)
{
    AnsiString text;
    text.reserve(Block.size());

    // Kept in registers while the loop runs; written back before every call out, so that an
    // exception from the peer leaves the state where the triggering byte found it.
    TNegotiationState state = NegotiationState;
    int count = SubnegotiationCount;
    std::optional<uint8_t> lastData = SubnegotiationLastData;
    const char* p = Block.data();
    const char* const end = p + Block.size();
    while (p != end) {
        const auto byte = static_cast<uint8_t>(*p);
        switch (state) {
        case nsData: { // ordinary data: copy the run up to the next IAC at once
            const char* runEnd = p;
            if (byte != IAC) {
                const auto* iac = static_cast<const char*>(std::memchr(p + 1, IAC, size_t(end - p - 1)));
                runEnd = iac != nullptr ? iac : end;
                text.append(p, runEnd);
            }
            p = runEnd;
            if (p != end) {
                ++p;
                state = nsCommand;
            }
            break;
        }
        case nsCommand: // IAC has arrived: this byte is the command
            ++p;
            switch (byte) {
            case IAC:
                text.push_back(char(IAC));
                state = nsData;
                break;
            case SB: state = nsSubOption; break;
            case WILL: state = nsWill; break;
            case WONT: state = nsWont; break;
            case DO: state = nsDo; break;
            case DONT: state = nsDont; break;
            default: state = nsData; break; // 0 to 249: dropped with its IAC
            }
            break;
        case nsWill:
        case nsDo:
        case nsWont:
        case nsDont: // this byte is the option: answer it now
            Keep(state, count, lastData);
            Answer(RequestVerb(state), byte, Peer);
            ++p;
            state = nsData;
            break;
        case nsSubOption: // IAC SB has arrived: this byte is the option, or an IAC to skip past
            ++p;
            if (byte == IAC) {
                state = nsSubSkip;
            } else {
                count = 0;
                lastData.reset();
                state = nsSubData;
            }
            break;
        case nsSubSkip: // IAC SB IAC has arrived: this byte is dropped
            ++p;
            state = nsData;
            break;
        case nsSubData: { // subnegotiation data: count the run up to the next IAC
            const auto* iac = static_cast<const char*>(std::memchr(p, IAC, size_t(end - p)));
            const char* runEnd = iac != nullptr ? iac : end;
            if (runEnd != p) {
                count = CountUp(count, runEnd - p);
                lastData = static_cast<uint8_t>(runEnd[-1]);
            }
            p = runEnd;
            if (p != end) {
                ++p;
                state = nsSubCommand;
            }
            break;
        }
        case nsSubCommand: // IAC inside subnegotiation data: SE or SB ends it, IAC is a data byte
            switch (byte) {
            case SE:
                Keep(state, count, lastData);
                AnswerTerminalType(count, lastData, Peer);
                state = nsData;
                break;
            case SB:
                Keep(state, count, lastData);
                AnswerTerminalType(count, lastData, Peer);
                state = nsSubOption;
                break;
            case IAC:
                count = CountUp(count, 1);
                lastData = IAC;
                state = nsSubData;
                break;
            default: state = nsData; break;
            }
            ++p;
            break;
        }
    }
    Keep(state, count, lastData);
    return text;
}
