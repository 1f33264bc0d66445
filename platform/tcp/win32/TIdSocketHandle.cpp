#include "TIdSocketHandle.h"

#include "TIdStack.h"
#include "TerminationEvent.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

// Socket and event handles are kept in the header's int fields: Windows documents that handles
// keep their value when cut to 32 bits and sign-extended back (HandleToLong / LongToHandle), and
// INVALID_SOCKET becomes -1.
namespace {

SOCKET ToSocket(int Fd) { return SOCKET(intptr_t(Fd)); }
int FromSocket(SOCKET S) { return S == INVALID_SOCKET ? -1 : int(intptr_t(S)); }
HANDLE ToEvent(int Wake) { return LongToHandle(Wake); }

// Closes a Windows Sockets event object when the wait that needed it is over.
class SocketEvent {
public:
    SocketEvent() : event_(WSACreateEvent()) {}
    ~SocketEvent()
    {
        if (event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
    }
    SocketEvent(const SocketEvent&) = delete;
    SocketEvent& operator=(const SocketEvent&) = delete;
    WSAEVENT get() const { return event_; }

private:
    WSAEVENT event_;
};

} // namespace

int TIdSocketHandle::OpenDescriptor()
{
    return FromSocket(::WSASocketA(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
}

void TIdSocketHandle::CloseDescriptor(int Fd) { ::closesocket(ToSocket(Fd)); }

// Every network component holds one handle, so Windows Sockets starts with the first component
// and is cleaned up with the last (the system counts the calls). -1, with nothing left started,
// when either the start or the event fails.
int TIdSocketHandle::OpenWake()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
    HANDLE wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (wake == nullptr) {
        WSACleanup();
        return -1;
    }
    return HandleToLong(wake);
}

void TIdSocketHandle::CloseWake() const
{
    CloseHandle(ToEvent(wake_));
    WSACleanup();
}

void TIdSocketHandle::Interrupt(int Fd) const
{
    ::shutdown(ToSocket(Fd), SD_BOTH);
    SetEvent(ToEvent(wake_));
}

void TIdSocketHandle::ResetWake() const { ResetEvent(ToEvent(wake_)); }

void TIdSocketHandle::Bind()
{
    Use use(*this);
    if (use.fd() < 0) TIdStack::RaiseSocketError(WSAENOTCONN);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(ToSocket(use.fd()), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int error = WSAGetLastError();
        if (error == WSAEADDRINUSE) throw EIdCouldNotBindSocket();
        TIdStack::RaiseSocketError(error);
    }
}

void TIdSocketHandle::Connect(uint32_t Address, uint16_t Port, int TimeoutMs)
{
    Use use(*this);
    if (use.fd() < 0) TIdStack::RaiseSocketError(WSAENOTCONN);
    const SOCKET s = ToSocket(use.fd());
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = Address;
    peer.sin_port = htons(Port);

    // The connect runs in the background so that the time limit and a request to end the program
    // can cut it short. The socket stays non-blocking from here on (event selection makes it so),
    // and Send copes with it.
    int error = 0;
    {
        SocketEvent connected;
        if (connected.get() == WSA_INVALID_EVENT || ::WSAEventSelect(s, connected.get(), FD_CONNECT) != 0)
            TIdStack::RaiseSocketError(WSAGetLastError());
        if (::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            HANDLE events[2] = {connected.get(), TerminationEvent()};
            const DWORD ready = WaitForMultipleObjects(events[1] != nullptr ? 2 : 1, events, FALSE, DWORD(TimeoutMs));
            if (ready == WAIT_TIMEOUT) {
                error = WSAETIMEDOUT;
            } else if (ready != WAIT_OBJECT_0) {
                error = WSAEINTR;
            } else {
                WSANETWORKEVENTS happened{};
                error = ::WSAEnumNetworkEvents(s, connected.get(), &happened) != 0
                            ? WSAGetLastError()
                            : happened.iErrorCode[FD_CONNECT_BIT];
            }
        }
        ::WSAEventSelect(s, nullptr, 0);
    }
    if (error != 0) TIdStack::RaiseSocketError(error);
    // From now on the socket's bytes and close set the wake event, for the receive thread's wait.
    if (::WSAEventSelect(s, ToEvent(wake_), FD_READ | FD_CLOSE) != 0) TIdStack::RaiseSocketError(WSAGetLastError());
}

std::optional<size_t> TIdSocketHandle::Receive(char* Buffer, size_t Size)
{
    Use use(*this);
    if (use.fd() < 0) return std::nullopt;
    const SOCKET s = ToSocket(use.fd());
    // The socket is non-blocking (the event selection made it so): read first and wait only when
    // there is nothing, one system call a block while the module floods. The wake event is also
    // the socket's: bytes, the peer's close and a close on the main thread all set it, so the
    // wait ends at once for each.
    for (;;) {
        if (!HandleAllocated()) return std::nullopt;
        const int n = ::recv(s, Buffer, int(std::min<size_t>(Size, 0x7FFFFFFF)), 0);
        if (n != SOCKET_ERROR) return size_t(n);
        if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK) TIdStack::RaiseSocketError(error);
        // A wait that fails would fail again at once: the read ends on its error rather than
        // handing on empty blocks for as long as it lasts.
        if (WaitForSingleObject(ToEvent(wake_), INFINITE) != WAIT_OBJECT_0)
            TIdStack::RaiseSocketError(int(GetLastError()));
        WSANETWORKEVENTS happened{};
        ::WSAEnumNetworkEvents(s, ToEvent(wake_), &happened); // resets the event; a close is seen above
    }
}

size_t TIdSocketHandle::Send(const char* Buffer, size_t Size, std::chrono::steady_clock::time_point Deadline)
{
    Use use(*this);
    if (use.fd() < 0) TIdStack::RaiseSocketError(WSAESHUTDOWN);
    const SOCKET s = ToSocket(use.fd());
    for (;;) {
        const int n = ::send(s, Buffer, int(std::min<size_t>(Size, 0x7FFFFFFF)), 0);
        if (n != SOCKET_ERROR) return size_t(n);
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK)
            TIdStack::RaiseSocketError(error == WSAECONNABORTED && Closing() ? WSAESHUTDOWN : error);
        // The socket is non-blocking: wait for room until the deadline. A close by this side shuts
        // the socket down, which ends the wait too.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) TIdStack::RaiseSocketError(WSAETIMEDOUT);
        const int64_t waitMs = std::min<int64_t>(left.count(), 1 << 30);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval limit{long(waitMs / 1000), long((waitMs % 1000) * 1000)};
        const int ready = ::select(0, nullptr, &writable, nullptr, &limit);
        if (ready == SOCKET_ERROR) TIdStack::RaiseSocketError(WSAGetLastError());
        if (Closing()) TIdStack::RaiseSocketError(WSAESHUTDOWN);
    }
}
