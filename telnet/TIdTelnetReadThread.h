#pragma once

#include <memory>

#include "TIdThread.h"

class TIdTelnet;

class TIdTelnetReadThread : public TIdThread {
public:
    // Main thread. Creates the receive thread of Telnet's open session and starts it at once; the
    // thread releases itself when its loop ends.
    static std::weak_ptr<TIdTelnetReadThread> Create(TIdTelnet* Telnet);

    explicit TIdTelnetReadThread(TIdTelnet* ATelnet) : Telnet(ATelnet) {}

    // Written by the receive thread before each hand-off, read on the main thread during it.
    AnsiString ReceivedText;

protected:
    // Own thread: read, filter, hand the text over, then stop once the connection is closed.
    void ReceiveCycle() override;
    const char* ThreadName() const override { return "telnet-reader"; }

private:
    TIdTelnet* const Telnet;
};
