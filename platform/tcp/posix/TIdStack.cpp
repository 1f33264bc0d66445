#include "TIdStack.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

uint32_t TIdStack::ResolveHost(const std::string& Host)
{
    if (strcasecmp(Host.c_str(), "LOCALHOST") == 0 && Host.size() == 9) return htonl(INADDR_LOOPBACK);
    uint32_t address = 0;
    if (ParseDottedQuad(Host, address)) return address;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (Host.empty() || Host.find('\0') != std::string::npos ||
        ::getaddrinfo(Host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        throw EIdSocketError(IdWsa::WSAHOST_NOT_FOUND, WsaErrorText(IdWsa::WSAHOST_NOT_FOUND));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, ::freeaddrinfo);
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

int TIdStack::WsaCode(int Errno)
{
    switch (Errno) {
    case EINTR: return IdWsa::WSAEINTR;
    case EADDRINUSE: return IdWsa::WSAEADDRINUSE;
    case ENETUNREACH: return IdWsa::WSAENETUNREACH;
    case ECONNABORTED: return IdWsa::WSAECONNABORTED;
    case ECONNRESET: return IdWsa::WSAECONNRESET;
    case ENOTCONN: return IdWsa::WSAENOTCONN;
    case EPIPE:
    case ESHUTDOWN: return IdWsa::WSAESHUTDOWN;
    case ETIMEDOUT:
    case EAGAIN: return IdWsa::WSAETIMEDOUT; // a send that made no progress within its time limit
    case ECONNREFUSED: return IdWsa::WSAECONNREFUSED;
    case EHOSTUNREACH: return IdWsa::WSAEHOSTUNREACH;
    default: return 10000 + Errno;
    }
}

void TIdStack::RaiseSocketError(int Errno)
{
    const int code = WsaCode(Errno);
    throw EIdSocketError(code, WsaErrorText(code));
}
