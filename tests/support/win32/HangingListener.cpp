// Windows Sockets: the sockets live in the header's int fields, as in the fake module.
#include "HangingListener.h"

#include <winsock2.h>

#include <stdexcept>

namespace {

// The cast through intptr_t widens with the sign, so a field holding -1 turns back into
// INVALID_SOCKET.
SOCKET S(int Fd) { return SOCKET(intptr_t(Fd)); }

} // namespace

HangingListener::HangingListener()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    listen_ = int(intptr_t(listener));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, left by the zeroed address, lets the system pick a free one.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 0) != 0)
        throw std::runtime_error("hanging listener cannot listen");
    // Overwrites addr with the port chosen, which port_ and the connect below both need.
    int len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Nothing in this class accepts this connection, so it keeps its place in the queue of a
    // listener opened with backlog 0. It must stay open for as long as that queue is to be full.
    const SOCKET filler = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    filler_ = int(intptr_t(filler));
    if (::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("hanging listener cannot fill its backlog");
}

HangingListener::~HangingListener()
{
    ::closesocket(S(filler_));
    ::closesocket(S(listen_));
    WSACleanup();
}
