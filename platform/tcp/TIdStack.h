#pragma once
// The network stack's name resolution and error texts. Socket errors are reported with the
// Windows Sockets numbers the tool has always shown, whatever the platform's own codes are.

#include <cstdint>
#include <string>

#include "IdException.h"

namespace IdWsa {
constexpr int WSAEINTR = 10004;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;
} // namespace IdWsa

class TIdStack {
public:
    // Any thread. "LOCALHOST" in any letter case is 127.0.0.1; four dot-separated integers from 0
    // to 255 are the address itself and are never looked up; anything else is looked up and the
    // first IPv4 address is used. Returns the address in network byte order; a failed lookup
    // raises EIdSocketError 11001.
    static uint32_t ResolveHost(const std::string& Host);

    // Any thread. Dotted quad to address (network byte order); false when Text is not one.
    static bool ParseDottedQuad(const std::string& Text, uint32_t& Address);

    // Any thread. The Windows Sockets number for an errno value.
    static int WsaCode(int Errno);

    // Any thread. The text for a Windows Sockets number; empty when it has none.
    static std::string WsaErrorText(int Code);

    // Any thread. Raises EIdSocketError for an errno value.
    [[noreturn]] static void RaiseSocketError(int Errno);
};
