// Sockets live in int fields: Windows keeps a handle's value when it is cut to 32 bits. The
// module's thread is woken through a loopback connection of its own, as there is no pipe to
// select() on.
#include "SocketShim.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <stdexcept>

namespace {

SOCKET S(int Fd) { return SOCKET(intptr_t(Fd)); }
int Fd(SOCKET Socket) { return Socket == INVALID_SOCKET ? -1 : int(intptr_t(Socket)); }

// The IPv4 loopback address at a port.
sockaddr_in LoopbackAddress(uint16_t Port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(Port);
    return addr;
}

struct WinsockUse {
    WinsockUse()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

} // namespace

namespace SocketShim {

int ListenOnLoopback(uint16_t& Port, int Backlog)
{
    static WinsockUse winsock; // started once for the test program, cleaned up by its exit
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = LoopbackAddress(0);
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(s, Backlog) != 0)
        throw std::runtime_error("cannot listen on loopback");
    int len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    Port = ntohs(addr.sin_port);
    return Fd(s);
}

void MakeWakePair(int& Reader, int& Writer)
{
    uint16_t port = 0;
    SOCKET listener = S(ListenOnLoopback(port));
    SOCKET writer = S(ConnectToLoopback(port));
    SOCKET reader = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
    u_long nonBlocking = 1;
    ::ioctlsocket(reader, FIONBIO, &nonBlocking);
    Reader = Fd(reader);
    Writer = Fd(writer);
}

int ConnectToLoopback(uint16_t Port)
{
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in addr = LoopbackAddress(Port);
    if (s == INVALID_SOCKET || ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (s != INVALID_SOCKET) ::closesocket(s);
        throw std::runtime_error("cannot connect on loopback");
    }
    return Fd(s);
}

void Wake(int Writer)
{
    const char c = 0;
    ::send(S(Writer), &c, 1, 0);
}

void DrainWake(int Reader)
{
    char drain[64];
    while (::recv(S(Reader), drain, sizeof drain, 0) > 0) {
    }
}

bool Wait(int WakeReader, int Listener, bool Accepting, int Client, bool Paused, Readiness& Ready)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(S(WakeReader), &readable);
    if (Accepting) FD_SET(S(Listener), &readable);
    if (Client >= 0 && !Paused) FD_SET(S(Client), &readable);
    if (::select(0, &readable, nullptr, nullptr, nullptr) <= 0) return false;
    Ready.wake = FD_ISSET(S(WakeReader), &readable);
    Ready.listener = Accepting && FD_ISSET(S(Listener), &readable);
    Ready.client = Client >= 0 && !Paused && FD_ISSET(S(Client), &readable);
    return true;
}

int Accept(int Listener) { return Fd(::accept(S(Listener), nullptr, nullptr)); }

std::ptrdiff_t Receive(int Socket, char* Buffer, size_t Size)
{
    return ::recv(S(Socket), Buffer, int(std::min<size_t>(Size, 0x7FFFFFFF)), 0);
}

// The socket itself: a close may pull it away meanwhile, and a blocked send then fails and the
// loop ends.
int BeginSend(int Socket) { return Socket; }

void SendAll(int Socket, std::string_view Bytes)
{
    while (!Bytes.empty()) {
        const int n = ::send(S(Socket), Bytes.data(), int(Bytes.size()), 0);
        if (n <= 0) break;
        Bytes.remove_prefix(size_t(n));
    }
}

void EndSend(int) {}

void CloseConnection(int Socket, bool Reset)
{
    if (Reset) {
        const linger hard{1, 0};
        ::setsockopt(S(Socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    }
    // wakes a send blocked on the socket
    if (!Reset) ::shutdown(S(Socket), SD_BOTH);
    ::closesocket(S(Socket));
}

void Close(int Socket) { ::closesocket(S(Socket)); }

size_t Unread(int Socket)
{
    u_long count = 0;
    return ::ioctlsocket(S(Socket), FIONREAD, &count) == 0 ? size_t(count) : 0;
}

void SetReceiveBuffer(int Listener, int Bytes)
{
    ::setsockopt(S(Listener), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&Bytes), sizeof Bytes);
}

} // namespace SocketShim
