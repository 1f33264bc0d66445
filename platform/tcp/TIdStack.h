#pragma once
// The network stack's name resolution and error texts. Socket errors are reported with the
// Windows Sockets numbers the tool has always shown, whatever the platform's own codes are.

#include <cstdint>
#include <functional>
#include <string>

#include "IdException.h"

namespace IdWsa {
constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;
} // namespace IdWsa

class TIdStack {
public:
    // Any thread. "LOCALHOST" in any letter case is 127.0.0.1; four dot-separated decimal integers
    // from 0 to 255 (leading zeros allowed) are the address itself and are never looked up;
    // anything else is looked up and the first IPv4 address is used. Returns the address in
    // network byte order; a failed lookup raises EIdSocketError (11001 for an unknown name).
    // LookUp does the looking up (LookUpName unless told otherwise).
    static uint32_t ResolveHost(const std::string& Host,
                                const std::function<uint32_t(const std::string&)>& LookUp = LookUpName);

    // Any thread. The part of ResolveHost that needs no lookup: true, with Address, for
    // "LOCALHOST" in any letter case and for a dotted quad.
    static bool LiteralAddress(const std::string& Host, uint32_t& Address);

    // Any thread. The part of ResolveHost that asks the system's resolver, blocking for as long as
    // the resolver takes: the first IPv4 address of Host, or EIdSocketError.
    static uint32_t LookUpName(const std::string& Host);

    // Any thread. Dotted quad to address (network byte order); false when Text is not one.
    static bool ParseDottedQuad(const std::string& Text, uint32_t& Address);

    // Any thread. The Windows Sockets number for an errno value from a socket call; 10107
    // (system call failure) for a value no socket call gives.
    static int WsaCode(int Errno);

    // Any thread. The Windows Sockets number for a failed name lookup (a getaddrinfo result;
    // Errno is consulted for EAI_SYSTEM).
    static int WsaResolveCode(int LookupError, int Errno);

    // Any thread. The text for a Windows Sockets number; empty when it has none.
    static std::string WsaErrorText(int Code);

    // Any thread. Raises EIdSocketError for an errno value.
    [[noreturn]] static void RaiseSocketError(int Errno);

private:
    // Raises EIdSocketError for a Windows Sockets number, with its text (the system's own where
    // WsaErrorText has none).
    [[noreturn]] static void RaiseWsaError(int Code);
    // The backend's part: the system's own text for a Windows Sockets number; empty where the
    // system has none.
    static std::string SystemErrorText(int Code);
};
