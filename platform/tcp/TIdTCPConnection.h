#pragma once
// A TCP connection shared by the main thread and one receive thread: the socket, the closed mark
// and the input buffer. One writer at a time; the socket is closed exactly once.

#include <atomic>
#include <chrono>
#include <memory>

#include "AnsiString.h"
#include "CondVar.h"
#include "Mutex.h"
#include "TComponent.h"
#include "TIdSocketHandle.h"

class TIdTCPConnection : public TComponent {
public:
    // Largest single read, and so the largest block a receive cycle hands on.
    static constexpr size_t RecvBufferSize = 32768;

    explicit TIdTCPConnection(TComponent* AOwner) : TComponent(AOwner) {}

    // Main thread. If the socket is open: shut it down, close it, set the closed mark.
    // Raises nothing.
    virtual void Disconnect();

    // Any thread. Nothing when the mark is clear and the socket open. Otherwise closes the socket
    // if still open and, when Raise is set and (IgnoreUnread is set or no received bytes wait),
    // raises EIdConnClosedGracefully.
    void CheckClosed(bool Raise, bool IgnoreUnread);

    // Any thread. The connection test: CheckClosed(false, false), then whether the socket is open.
    bool Connected();

    // Receive thread. Waits without a time limit until the socket can be read or is closed, reads
    // once (at most RecvBufferSize bytes) and returns everything received. Returns "" at once when
    // not connected; raises EIdConnClosedGracefully when the socket closed before the wait and
    // EIdSocketError on a read error.
    AnsiString ReadAvailable();

    // Any thread. Writes the bytes unchanged, nothing for an empty text, until all are accepted.
    // Raises EIdConnClosedGracefully when not connected, EIdSocketError when the socket fails.
    // The bytes of one call are never interleaved with another thread's. One deadline,
    // CommandTimeoutMs (at most SendTimeoutMs) after the call, covers the wait for the other
    // writer and the send itself: past it the call fails with EIdSocketError 10060 and the socket
    // is closed first, as after the peer's close (the closed mark is set, no event).
    virtual void SendText(const AnsiString& Text) EXCLUDES(writerMutex_);

    // A module that stops reading would otherwise block a send for good. Any thread; a send uses
    // the values at its start. A negotiation reply (SendReply) waits up to SendTimeoutMs.
    std::atomic<int> SendTimeoutMs{21000};
    // A command is sent from the window's thread, which neither repaints nor takes input while it
    // waits. Its text is a few hundred bytes, a few kilobytes at most, far less than the socket's
    // send buffer, so a module that reads at all takes it at once (a command reached the wire in
    // 3 to 8 ms in an hour against a busy, hostile module): what it waits for is a turn held by a
    // reply stuck towards a module that stopped reading, or room in the buffer that module left
    // full. 3 s is hundreds of times a working module's wait and short enough that the user gets
    // the box instead of a window frozen for the replies' 21 s.
    std::atomic<int> CommandTimeoutMs{3000};

protected:
    // Receive thread. As SendText, with SendTimeoutMs for its deadline: the module may take a
    // while to read a negotiation reply, and no window waits for it.
    void SendReply(const AnsiString& Text) EXCLUDES(writerMutex_);
    // The writer's thread, holding the turn to write, before its bytes go out: nothing. A test
    // holds a writer there to keep its turn taken as long as it needs.
    virtual void TurnTaken() {}
    // Any thread: whether a SendText is writing (or holds the turn to write) right now.
    bool WriterBusy() EXCLUDES(writerMutex_);
    // Main thread, while no receive thread runs: a new connection starts with a clear mark and an
    // empty input buffer.
    void ResetConnectionState();
    void CloseSocketHandle();

    TIdSocketHandle Socket;

private:
    class WriterTurn;
    void Send(const AnsiString& Text, int TimeoutMs) EXCLUDES(writerMutex_);
    void WriteAll(const AnsiString& Text, std::chrono::steady_clock::time_point Deadline);

    std::atomic<bool> closedMark_{false};
    // One writer at a time: a SendText waits here, until its deadline, for the one under way.
    Mutex writerMutex_;
    CondVar writerDone_;
    bool writing_ GUARDED_BY(writerMutex_) = false;
    // Filled by the receive thread; a session's last check of it may still run while the main
    // thread starts the next session.
    Mutex inputMutex_;
    AnsiString inputBuffer_ GUARDED_BY(inputMutex_);
    // The receive thread's read buffer, made once: a read of a few bytes costs a few bytes.
    std::unique_ptr<char[]> recvBuffer_ = std::make_unique_for_overwrite<char[]>(RecvBufferSize);
};
