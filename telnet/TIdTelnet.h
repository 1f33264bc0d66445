#pragma once
// The telnet client component: one TCP session at a time, a receive thread per session that
// filters telnet commands out and hands the text to the main thread, and sending of text.

#include <atomic>
#include <memory>
#include <string_view>

#include "IdTelnetEvents.h"
#include "IdTelnetExceptions.h"
#include "TIdBlockFramer.h"
#include "TIdNegotiationFilter.h"
#include "TIdSerialConnection.h"
#include "TIdTCPClient.h"

class TIdTelnetReadThread;

class TIdTelnet : public TIdTCPClient, private TIdNegotiationPeer {
public:
    // Main thread. Port 23, Terminal "dumb", state nsData, no events, no receive thread.
    explicit TIdTelnet(TComponent* AOwner);
    // Main thread. Closes the socket if open and raises no event. A receive thread still running
    // is stopped and waited for; the hand-off it may be waiting in is refused, not run.
    ~TIdTelnet() override;

    // Main thread. Raises OnConnect, connects (blocking), starts the negotiation afresh and the
    // receive thread. Every socket error leaves as EIdTelnetClientConnectError "server not
    // responding", after OnDisconnect. A Host that names a serial line (SerialAddress) opens that
    // line at Port bit/s instead; its failures leave as ESerialLineError, after OnDisconnect.
    void OpenSession();
    // Main thread. Asks the receive thread to stop, closes the connection, raises OnDisconnect.
    void CloseSession();
    // Main thread. Whether the connection's socket is open; closes it first when the peer has
    // closed. Raises nothing.
    bool IsOpen();

    // Receive thread. One block: over telnet one read; over a serial line one line the module
    // printed (TIdBlockFramer).
    AnsiString ReadBlock();
    // Receive thread. The negotiation filter on one block; replies go out through SendReply. A
    // serial line has no negotiation: the block is the text.
    AnsiString ProcessIncoming(std::string_view Block);
    // Receive thread. Raises EIdConnClosedGracefully once the session's connection is closed.
    void CheckSessionClosed();

    // Any thread. Over telnet as the TCP connection sends; over a serial line, Text and one LF.
    void SendText(const AnsiString& Text) override;
    // Main thread. Whether the session, open or last opened, runs over a serial line.
    bool SerialSession() const { return serialSession_.load(); }
    // Main thread. On a serial session, raises ESerialLineError when Text is longer than the
    // module's console takes a line; nothing over telnet.
    void CheckLine(const AnsiString& Text);
    // Main thread, inside the receive thread's hand-off: raises OnDataAvailable with the receive
    // thread's text, or EIdTelnetServerOnDataAvailableIsNil when no handler is assigned.
    void DeliverData();

    // Receive thread (or any thread while no session runs).
    TNegotiationState NegotiationState() const { return filter_.NegotiationState; }

    // Main thread. The TCP layer's connect and disconnect are the session's, so the clean-up of a
    // failed connect raises OnDisconnect too.
    void Connect() override { OpenSession(); }
    void Disconnect() override { CloseSession(); }

    // Raised on the receive thread, before the reply to an echo negotiation.
    TOnTelnetCommand OnTelnetCommand;
    // Raised on the main thread once per receive cycle, also for an empty text.
    TTnDataAvail OnDataAvailable;
    AnsiString Terminal = "dumb";
    // Raised on the main thread at the start of OpenSession and the end of CloseSession.
    TClientEvent OnConnect;
    TClientEvent OnDisconnect;

private:
    void SendAndClear(AnsiString& Reply) override;
    void DoTelnetCommand(TTelnetCommand Status) override;
    AnsiString& TerminalName() override { return Terminal; }

    // Main thread: lets the previous session's receive thread, whose socket is closed, finish.
    void FinishReadThread();
    // Main thread, from OpenSession: opens the serial line Device and starts its receive thread.
    void OpenSerialSession(const AnsiString& Device);
    AnsiString ReadSerialBlock();

    TIdNegotiationFilter filter_;
    TIdSerialConnection serial_;
    // Receive thread; made afresh by OpenSession while no receive thread runs.
    TIdBlockFramer framer_;
    // Written by OpenSession while no receive thread runs.
    std::atomic<bool> serialSession_{false};
    // The thread releases itself; this only observes it.
    std::weak_ptr<TIdTelnetReadThread> readThread_;
};
