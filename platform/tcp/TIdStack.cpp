#include "TIdStack.h"

#include <cstring>

EIdSocketError::EIdSocketError(int Code, const AnsiString& Text)
    : EIdException("Socket Error # " + std::to_string(Code) + "\r\n" + Text), LastError(Code)
{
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
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && i - start < 4)
            octet = octet * 10 + uint32_t(Text[i++] - '0');
        if (i == start || i - start > 3 || octet > 255) return false;
        value = (value << 8) | octet;
    }
    if (i != Text.size()) return false;
    // network byte order: the first part in the first byte
    const unsigned char bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    std::memcpy(&Address, bytes, sizeof Address);
    return true;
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
