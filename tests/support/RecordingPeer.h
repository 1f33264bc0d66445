#pragma once
// The filter's other end in tests, benchmarks and fuzzing: records every write and echo event in
// the order they happen, and holds the terminal name.

#include <vector>

#include "TIdNegotiationFilter.h"
#include "TelnetEffect.h"

class RecordingPeer : public TIdNegotiationPeer {
public:
    void SendAndClear(AnsiString& Reply) override
    {
        effects.push_back(WriteOf(Reply));
        Reply.clear();
    }
    void DoTelnetCommand(TTelnetCommand Status) override { effects.push_back(EventOf(Status)); }
    AnsiString& TerminalName() override { return terminal; }

    std::vector<TelnetEffect> effects;
    AnsiString terminal = "dumb";
};
