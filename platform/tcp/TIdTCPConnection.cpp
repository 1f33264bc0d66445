#include "TIdTCPConnection.h"

#include "IdException.h"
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
    std::lock_guard lock(inputMutex_);
    inputBuffer_.clear();
}

void TIdTCPConnection::CheckClosed(bool Raise, bool IgnoreUnread)
{
    if (!closedMark_.load() && Socket.HandleAllocated()) return;
    CloseSocketHandle();
    if (!Raise) return;
    bool unread = false;
    if (!IgnoreUnread) {
        std::lock_guard lock(inputMutex_);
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
    if (Socket.WaitReadable()) {
        size_t got = 0;
        try {
            got = Socket.Recv(recvBuffer_.get(), RecvBufferSize);
        } catch (const EIdSocketError& e) {
            if (e.LastError == IdWsa::WSAESHUTDOWN) CloseSocketHandle();
            throw;
        }
        if (got == 0) closedMark_.store(true);
        std::lock_guard lock(inputMutex_);
        inputBuffer_.append(recvBuffer_.get(), got);
    }
    CheckClosed(false, false);
    AnsiString result;
    std::lock_guard lock(inputMutex_);
    result.swap(inputBuffer_);
    return result;
}

void TIdTCPConnection::SendText(const AnsiString& Text)
{
    if (Text.empty()) return;
    CheckClosed(true, true);
    std::lock_guard writer(writeMutex_);
    size_t sent = 0;
    while (sent < Text.size()) {
        size_t accepted;
        try {
            accepted = Socket.Send(Text.data() + sent, Text.size() - sent);
        } catch (const EIdSocketError& e) {
            if (e.LastError == IdWsa::WSAESHUTDOWN) CloseSocketHandle();
            throw;
        }
        if (accepted == 0) {
            closedMark_.store(true);
            CheckClosed(true, false);
        }
        sent += accepted;
    }
}
