#include "TIdStack.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <memory>

namespace {

// The system's own text for a number our table does not know, without its line end.
std::string SystemErrorText(int Code)
{
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(Code), 0,
                                   text, sizeof text, nullptr);
    std::string result(text, n);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

[[noreturn]] void RaiseWsaError(int Code)
{
    std::string text = TIdStack::WsaErrorText(Code);
    if (text.empty()) text = SystemErrorText(Code);
    throw EIdSocketError(Code, text);
}

} // namespace

uint32_t TIdStack::LookUpName(const std::string& Host)
{
    if (Host.empty() || Host.find('\0') != std::string::npos)
        throw EIdSocketError(WSAHOST_NOT_FOUND, WsaErrorText(WSAHOST_NOT_FOUND));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(Host.c_str(), nullptr, &hints, &found);
    if (result != 0 || found == nullptr) {
        const int code = result != 0 ? WsaResolveCode(result, 0) : WSANO_DATA;
        RaiseWsaError(code);
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, ::freeaddrinfo);
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

// Windows Sockets reports its own numbers already.
int TIdStack::WsaCode(int Errno) { return Errno; }

// The lookup reports Windows Sockets numbers too.
int TIdStack::WsaResolveCode(int LookupError, int /*Errno*/) { return LookupError; }

void TIdStack::RaiseSocketError(int Errno) { RaiseWsaError(WsaCode(Errno)); }
