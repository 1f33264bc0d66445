#pragma once
// What the negotiation filter does besides returning text: a write of reply bytes, or an echo
// status event. Printed the way the protocol reads ("WILL TTYPE", "SB TTYPE IS dumb",
// "event tcmPeerEchoes") so that a failing comparison says what went wrong.

#include <ostream>
#include <string>

#include "IdTelnetEvents.h"
#include "TelnetBytes.h"

struct TelnetEffect {
    enum Kind : uint8_t { Write, Event };
    Kind kind = Write;
    std::string bytes;                     // Write: the bytes of one write
    TTelnetCommand status = tcmPeerEchoes; // Event

    friend bool operator==(const TelnetEffect&, const TelnetEffect&) = default;
};

inline TelnetEffect WriteOf(std::string Bytes) { return {TelnetEffect::Write, std::move(Bytes), tcmPeerEchoes}; }
inline TelnetEffect EventOf(TTelnetCommand Status) { return {TelnetEffect::Event, {}, Status}; }
// IAC Verb Option.
inline TelnetEffect ReplyOf(uint8_t Verb, uint8_t Option)
{
    return WriteOf({char(TelnetByte::IAC), char(Verb), char(Option)});
}
// IAC SB TERMINAL-TYPE IS Name IAC SE.
inline TelnetEffect TerminalTypeIs(const std::string& Name)
{
    using namespace TelnetByte;
    return WriteOf(std::string{char(IAC), char(SB), char(TelnetOption::TERMINAL_TYPE), char(TerminalTypeCommand::IS)} +
                   Name + std::string{char(IAC), char(SE)});
}

inline std::string OptionName(uint8_t Option)
{
    switch (Option) {
    case TelnetOption::ECHO: return "ECHO";
    case TelnetOption::TERMINAL_TYPE: return "TTYPE";
    case TelnetOption::END_OF_RECORD: return "EOR";
    default: return std::to_string(Option);
    }
}

inline std::string Describe(const TelnetEffect& Effect)
{
    using namespace TelnetByte;
    if (Effect.kind == TelnetEffect::Event) {
        static const char* const names[] = {"tcmPeerEchoes", "tcmEchoLocally", "tcmNoEcho"};
        return std::string("event ") + (Effect.status <= tcmNoEcho ? names[Effect.status] : "?");
    }
    const std::string& b = Effect.bytes;
    const auto at = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
    if (b.size() == 3 && at(0) == IAC && at(1) >= WILL && at(1) <= DONT) {
        static const char* const verbs[] = {"WILL", "WONT", "DO", "DONT"};
        return std::string(verbs[at(1) - WILL]) + " " + OptionName(at(2));
    }
    if (b.size() >= 6 && at(0) == IAC && at(1) == SB && at(3) == TerminalTypeCommand::IS && at(b.size() - 2) == IAC &&
        at(b.size() - 1) == SE)
        return "SB " + OptionName(at(2)) + " IS " + b.substr(4, b.size() - 6);
    std::string out = "write";
    for (size_t i = 0; i < b.size(); ++i) out += " " + std::to_string(at(i));
    return out;
}

inline std::ostream& operator<<(std::ostream& Out, const TelnetEffect& Effect) { return Out << Describe(Effect); }
inline void PrintTo(const TelnetEffect& Effect, std::ostream* Out) { *Out << Describe(Effect); }
