#pragma once
// Takes the telnet command sequences out of received blocks and answers option negotiation and
// terminal-type requests with a fixed policy. Works on bytes alone: every reply and every echo
// status goes to a TIdNegotiationPeer, which the component backs with its connection.

#include <optional>
#include <string_view>

#include "AnsiString.h"
#include "IdTelnetEvents.h"
#include "TNegotiationState.h"

class TIdNegotiationPeer {
public:
    // Writes one reply as one write, then empties it. May raise; the filter then stops at once.
    virtual void SendAndClear(AnsiString& Reply) = 0;
    // Raised before the reply to an echo negotiation is written. May raise.
    virtual void DoTelnetCommand(TTelnetCommand Status) = 0;
    // The terminal type name sent in the terminal-type reply; the filter sets it to "dumb" when empty.
    virtual AnsiString& TerminalName() = 0;

protected:
    ~TIdNegotiationPeer() = default;
};

class TIdNegotiationFilter {
public:
    // Receive thread. Returns the bytes of Block that belong to no command sequence, each doubled
    // IAC as one byte 255. Replies are written to Peer as soon as the byte that completes their
    // request is read. An unfinished sequence stays in the state below for the next block. An
    // exception from Peer leaves at once and the state stays where the triggering byte found it.
    AnsiString ProcessIncoming(std::string_view Block, TIdNegotiationPeer& Peer);

    // Receive thread, at the end of a subnegotiation: the terminal-type reply when the
    // subnegotiation's last data byte was SEND.
    static void AnswerTerminalType(int Count, std::optional<uint8_t> LastData, TIdNegotiationPeer& Peer);

    TNegotiationState NegotiationState = nsData;
    // The current subnegotiation's data count and last data byte. They live from one block to the
    // next like NegotiationState, so a request is answered the same wherever TCP cut the stream;
    // a new connection starts all three afresh.
    int SubnegotiationCount = 0;
    std::optional<uint8_t> SubnegotiationLastData;

private:
    void Keep(TNegotiationState State, int Count, std::optional<uint8_t> LastData);
};
