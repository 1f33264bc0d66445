#include "TIdStack.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

bool TIdStack::ParseDottedQuad(const std::string& Text, uint32_t& Address)
{
    uint32_t value = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= Text.size() || Text[i] != '.') return false;
            ++i;
        }
        const size_t start = i;
        uint32_t octet = 0;
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && i - start < 4)
            octet = octet * 10 + uint32_t(Text[i++] - '0');
        if (i == start || i - start > 3 || octet > 255) return false;
        value = (value << 8) | octet;
    }
    if (i != Text.size()) return false;
    Address = htonl(value);
    return true;
}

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

std::string TIdStack::WsaErrorText(int Code)
{
    switch (Code) {
    case IdWsa::WSAEINTR: return "Interrupted function call.";
    case IdWsa::WSAEADDRINUSE: return "Address already in use.";
    case IdWsa::WSAENETUNREACH: return "Network is unreachable.";
    case IdWsa::WSAECONNABORTED: return "Software caused connection abort.";
    case IdWsa::WSAECONNRESET: return "Connection reset by peer.";
    case IdWsa::WSAENOTCONN: return "Socket is not connected.";
    case IdWsa::WSAESHUTDOWN: return "Cannot send or receive after socket is closed.";
    case IdWsa::WSAETIMEDOUT: return "Connection timed out.";
    case IdWsa::WSAECONNREFUSED: return "Connection refused.";
    case IdWsa::WSAEHOSTUNREACH: return "No route to host.";
    case IdWsa::WSAHOST_NOT_FOUND: return "Host not found.";
    default: return "";
    }
}

void TIdStack::RaiseSocketError(int Errno)
{
    const int code = WsaCode(Errno);
    throw EIdSocketError(code, WsaErrorText(code));
}
