#include "TIdTCPConnection.h"

#include <algorithm>
#include <optional>

#include "IdException.h"
#include "MutexLock.h"
#include "TIdStack.h"

void TIdTCPConnection::CloseSocketHandle()
{
    Socket.CloseSocket();
    closedMark_.store(true);
}

void TIdTCPConnection::Disconnect()
{
    if (Socket.HandleAllocated()) CloseSocketHandle();
}

void TIdTCPConnection::ResetConnectionState()
{
    closedMark_.store(false);
    MutexLock lock(inputMutex_);
    inputBuffer_.clear();
}

void TIdTCPConnection::CheckClosed(bool Raise, bool IgnoreUnread)
{
    if (!closedMark_.load() && Socket.HandleAllocated()) return;
    CloseSocketHandle();
    if (!Raise) return;
    bool unread = false;
    if (!IgnoreUnread) {
        MutexLock lock(inputMutex_);
        unread = !inputBuffer_.empty();
    }
    if (!unread) throw EIdConnClosedGracefully();
}

bool TIdTCPConnection::Connected()
{
    CheckClosed(false, false);
    return Socket.HandleAllocated();
}

AnsiString TIdTCPConnection::ReadAvailable()
{
    if (!Connected()) return {};
    if (!Socket.HandleAllocated()) throw EIdConnClosedGracefully();
    std::optional<size_t> got;
    try {
        got = Socket.Receive(recvBuffer_.get(), RecvBufferSize);
    } catch (const EIdSocketError& e) {
        if (e.LastError == IdWsa::WSAESHUTDOWN) CloseSocketHandle();
        throw;
    }
    if (got) {
        if (*got == 0) closedMark_.store(true);
        MutexLock lock(inputMutex_);
        inputBuffer_.append(recvBuffer_.get(), *got);
    }
    CheckClosed(false, false);
    AnsiString result;
    MutexLock lock(inputMutex_);
    result.swap(inputBuffer_);
    return result;
}

// The right to write, held for one SendText; waiting for it counts against the call's deadline.
class TIdTCPConnection::WriterTurn {
public:
    WriterTurn(TIdTCPConnection& Connection, std::chrono::steady_clock::time_point Deadline) : connection_(Connection)
    {
        MutexLock lock(connection_.writerMutex_);
        while (connection_.writing_) {
            if (!connection_.writerDone_.WaitUntil(connection_.writerMutex_, Deadline) && connection_.writing_)
                throw EIdSocketError(IdWsa::WSAETIMEDOUT, TIdStack::WsaErrorText(IdWsa::WSAETIMEDOUT));
        }
        connection_.writing_ = true;
    }
    ~WriterTurn()
    {
        {
            MutexLock lock(connection_.writerMutex_);
            connection_.writing_ = false;
        }
        connection_.writerDone_.NotifyAll();
    }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

private:
    TIdTCPConnection& connection_;
};

bool TIdTCPConnection::WriterBusy()
{
    MutexLock lock(writerMutex_);
    return writing_;
}

void TIdTCPConnection::SendText(const AnsiString& Text)
{
    Send(Text, std::min(CommandTimeoutMs.load(), SendTimeoutMs.load()));
}

void TIdTCPConnection::SendReply(const AnsiString& Text) { Send(Text, SendTimeoutMs.load()); }

void TIdTCPConnection::Send(const AnsiString& Text, int TimeoutMs)
{
    if (Text.empty()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    CheckClosed(true, true);
    std::optional<WriterTurn> turn;
    try {
        turn.emplace(*this, deadline);
    } catch (const EIdSocketError&) {
        // The writer before is stuck in a send past this call's deadline: the module has stopped
        // reading, and that writer may leave part of its bytes on the wire. Closing ends its send
        // at once, as a time-out of this call's own send would end the connection.
        CloseSocketHandle();
        throw;
    }
    TurnTaken();
    // The writer before may have timed out and closed the connection meanwhile.
    CheckClosed(true, true);
    WriteAll(Text, deadline);
}

void TIdTCPConnection::WriteAll(const AnsiString& Text, std::chrono::steady_clock::time_point Deadline)
{
    size_t sent = 0;
    while (sent < Text.size()) {
        size_t accepted;
        try {
            accepted = Socket.Send(Text.data() + sent, Text.size() - sent, Deadline);
        } catch (const EIdSocketError& e) {
            // A send that timed out may have left part of its bytes on the wire: the stream is no
            // longer usable, so it ends here as a close by the module would end it.
            if (e.LastError == IdWsa::WSAESHUTDOWN || e.LastError == IdWsa::WSAETIMEDOUT) CloseSocketHandle();
            throw;
        }
        if (accepted == 0) {
            closedMark_.store(true);
            CheckClosed(true, false);
        }
        sent += accepted;
    }
}
