/*
 * Turns host names into IPv4 addresses and error codes into EIdSocketError. ResolveHost settles
 * literal addresses without a lookup and passes other names to the routine it is given; LookUpName
 * asks the system's resolver. Failures are raised through RaiseWsaError, which finds the text for
 * the code. Addresses travel as a uint32_t whose bytes in memory are in network order, whatever
 * the machine's own order.
 */
#include "TIdStack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "AddressInfo.h"

uint32_t TIdStack::ResolveHost(const std::string& Host, const std::function<uint32_t(const std::string&)>& LookUp)
{
    uint32_t address = 0;
    return LiteralAddress(Host, address) ? address : LookUp(Host);
}

// Address is written only when the result is true.
bool TIdStack::LiteralAddress(const std::string& Host, uint32_t& Address)
{
    static constexpr std::string_view kLocalhost = "localhost";
    // The four-iterator form compares lengths too, so "localhost2" and an empty name do not match.
    // Only A to Z are folded, independent of the locale.
    const bool localhost =
        std::equal(Host.begin(), Host.end(), kLocalhost.begin(), kLocalhost.end(),
                   [](char A, char B) { return (A >= 'A' && A <= 'Z' ? char(A - 'A' + 'a') : A) == B; });
    if (localhost) {
        // 127.0.0.1, first byte first
        const unsigned char loopback[4] = {127, 0, 0, 1};
        // Copying bytes rather than assigning a number keeps 127 first in memory on any machine; a
        // little-endian one reads the value as 0x0100007F.
        std::memcpy(&Address, loopback, sizeof Address);
        return true;
    }
    return ParseDottedQuad(Host, Address);
}

uint32_t TIdStack::LookUpName(const std::string& Host)
{
    // Windows' own headers name these numbers too, as macros: unqualified, either name will do.
    using namespace IdWsa;
    // c_str() would end at an embedded zero, and the resolver would be asked for a shorter name
    // than the one given.
    if (Host.empty() || Host.find('\0') != std::string::npos) RaiseWsaError(WSAHOST_NOT_FOUND);
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid. Naming one socket
    // type keeps the same address from being listed once for each type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(Host.c_str(), nullptr, &hints, &found);
    // errno goes along because getaddrinfo leaves the real cause there when it reports a system
    // error. Success without any entry counts as a name without an address.
    if (result != 0 || found == nullptr) RaiseWsaError(result != 0 ? WsaResolveCode(result, errno) : WSANO_DATA);
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, ::freeaddrinfo);
    // Only the first entry is used, and it is in network order already. The value is copied out
    // before guard frees the list.
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

void TIdStack::RaiseSocketError(int Errno) { RaiseWsaError(WsaCode(Errno)); }

void TIdStack::RaiseWsaError(int Code)
{
    // The table comes first, so the codes it knows have the same wording everywhere; the system is
    // asked only about the others.
    std::string text = WsaErrorText(Code);
    if (text.empty()) text = SystemErrorText(Code);
    throw EIdSocketError(Code, text);
}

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
        // Leading zeros are decimal: "0192" is 192.
        for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i) {
            octet = octet * 10 + uint32_t(Text[i] - '0');
            // Tested after each digit, so octet never passes 255 * 10 + 9 = 2559 and a long run of
            // digits cannot overflow it.
            if (octet > 255) return false;
        }
        // A part without digits, as in "1..2.3", is refused.
        if (i == start) return false;
        value = (value << 8) | octet;
    }
    if (i != Text.size()) return false;
    // network byte order: the first part in the first byte
    const unsigned char bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    std::memcpy(&Address, bytes, sizeof Address);
    return true;
}

// An empty result means that the table lacks the code, which sends RaiseWsaError to
// SystemErrorText.
std::string TIdStack::WsaErrorText(int Code)
{
    using namespace IdWsa;
    switch (Code) {
    case WSA_NOT_ENOUGH_MEMORY: return "Insufficient memory available.";
    case WSAEINTR: return "Interrupted function call.";
    case WSAEBADF: return "File handle is not valid.";
    case WSAEACCES: return "Permission denied.";
    case WSAEFAULT: return "Bad address.";
    case WSAEINVAL: return "Invalid argument.";
    case WSAEMFILE: return "Too many open files.";
    case WSAEWOULDBLOCK: return "Resource temporarily unavailable.";
    case WSAEINPROGRESS: return "Operation now in progress.";
    case WSAEALREADY: return "Operation already in progress.";
    case WSAENOTSOCK: return "Socket operation on nonsocket.";
    case WSAEDESTADDRREQ: return "Destination address required.";
    case WSAEMSGSIZE: return "Message too long.";
    case WSAEPROTOTYPE: return "Protocol wrong type for socket.";
    case WSAENOPROTOOPT: return "Bad protocol option.";
    case WSAEPROTONOSUPPORT: return "Protocol not supported.";
    case WSAESOCKTNOSUPPORT: return "Socket type not supported.";
    case WSAEOPNOTSUPP: return "Operation not supported.";
    case WSAEPFNOSUPPORT: return "Protocol family not supported.";
    case WSAEAFNOSUPPORT: return "Address family not supported by protocol family.";
    case WSAEADDRINUSE: return "Address already in use.";
    case WSAEADDRNOTAVAIL: return "Cannot assign requested address.";
    case WSAENETDOWN: return "Network is down.";
    case WSAENETUNREACH: return "Network is unreachable.";
    case WSAENETRESET: return "Network dropped connection on reset.";
    case WSAECONNABORTED: return "Software caused connection abort.";
    case WSAECONNRESET: return "Connection reset by peer.";
    case WSAENOBUFS: return "No buffer space available.";
    case WSAEISCONN: return "Socket is already connected.";
    case WSAENOTCONN: return "Socket is not connected.";
    case WSAESHUTDOWN: return "Cannot send or receive after socket is closed.";
    case WSAETIMEDOUT: return "Connection timed out.";
    case WSAECONNREFUSED: return "Connection refused.";
    case WSAELOOP: return "Cannot translate name.";
    case WSAENAMETOOLONG: return "Name too long.";
    case WSAEHOSTDOWN: return "Host is down.";
    case WSAEHOSTUNREACH: return "No route to host.";
    case WSASYSCALLFAILURE: return "System call failure.";
    case WSATYPE_NOT_FOUND: return "Class type not found.";
    case WSAHOST_NOT_FOUND: return "Host not found.";
    case WSATRY_AGAIN: return "Nonauthoritative host not found.";
    case WSANO_RECOVERY: return "This is a nonrecoverable error.";
    case WSANO_DATA: return "Valid name, no data record of requested type.";
    default: return "";
    }
}
