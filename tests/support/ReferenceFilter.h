/*
 * Turns a received byte stream into plain text and a list of effects. Process moves the state on
 * by one byte at a time; once a command is complete it calls Reply or TerminalType, which append
 * to effects. The state stays in the object between calls, so a command may be split over blocks:
 * 255 at the end of one and 251 1 at the start of the next still make one request. Use a fresh
 * object for each stream.
 */
#pragma once
// The negotiation filter's state table written out the slow, obvious way: one byte at a time, no
// scanning. Tests and fuzzers compare the real filter with it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TNegotiationState.h"
#include "TelnetEffect.h"

struct ReferenceFilter {
    TNegotiationState state = nsData;
    int count = 0;                     // the current subnegotiation's data bytes
    std::optional<unsigned char> last; // and its last data byte; both outlive a block
    std::string terminal = "dumb";
    std::vector<TelnetEffect> effects;

    std::string Process(std::string_view block)
    {
        std::string text;
        for (const char ch : block) {
            const auto b = static_cast<unsigned char>(ch);
            // clang-format off
            switch (state) {
            case nsData:
                if (b == 255) state = nsCommand;
                else text += ch;
                break;
            case nsCommand:
                // A doubled 255 stands for one data byte 255. A command not listed here is dropped
                // with its byte, and text goes on after it.
                if (b == 255) { text += char(255); state = nsData; }
                else if (b == 250) state = nsSubOption;
                else if (b == 251) state = nsWill;
                else if (b == 252) state = nsWont;
                else if (b == 253) state = nsDo;
                else if (b == 254) state = nsDont;
                else state = nsData;
                break;
            case nsWill: Reply(251, b); state = nsData; break;
            case nsDo: Reply(253, b); state = nsData; break;
            case nsWont: Reply(252, b); state = nsData; break;
            case nsDont: Reply(254, b); state = nsData; break;
            case nsSubOption:
                // The option byte is not stored, so the later answer depends on the data alone. A
                // 255 in its place leads to nsSubSkip, which swallows one more byte and returns to
                // text.
                if (b == 255) state = nsSubSkip;
                else { count = 0; last.reset(); state = nsSubData; }
                break;
            case nsSubSkip: state = nsData; break;
            case nsSubData:
                if (b == 255) state = nsSubCommand;
                else { ++count; last = b; }
                break;
            case nsSubCommand:
                // 240 ends the subnegotiation. 250 ends it too and starts the next at once, while
                // 255 255 counts as one data byte 255. Another byte abandons it unanswered.
                if (b == 240) { TerminalType(); state = nsData; }
                else if (b == 250) { TerminalType(); state = nsSubOption; }
                else if (b == 255) { ++count; last = 255; state = nsSubData; }
                else state = nsData;
                break;
            }
            // clang-format on
        }
        return text;
    }

    // Each request is answered, even a repeated one, as no option's current setting is remembered.
    // For 255 251 1 the verb is 253 and the effects are tcmPeerEchoes, then 255 253 1.
    void Reply(int request, unsigned char option)
    {
        int verb = 0, status = -1;
        switch (request) {
        case 251:
            verb = (option == 1 || option == 25) ? 253 : 254;
            if (option == 1) status = tcmPeerEchoes;
            break;
        case 253:
            verb = (option == 1 || option == 24) ? 251 : 252;
            if (option == 1) status = tcmEchoLocally;
            break;
        case 252:
            verb = 254;
            if (option == 1) status = tcmEchoLocally;
            break;
        default:
            verb = 252;
            if (option == 1) status = tcmNoEcho;
            break;
        }
        // The event goes in before the reply; effects are compared in order, so swapping the two
        // would change the result.
        if (status >= 0) effects.push_back(EventOf(TTelnetCommand(status)));
        effects.push_back(ReplyOf(uint8_t(verb), option));
    }

    void TerminalType()
    {
        // Only the last data byte decides: 255 250 24 1 255 240 leaves count 1 and last 1 and is
        // answered, while data 1 0 is not.
        if (count == 0 || last != 1) return;
        if (terminal.empty()) terminal = "dumb";
        effects.push_back(TerminalTypeIs(terminal));
    }
};
