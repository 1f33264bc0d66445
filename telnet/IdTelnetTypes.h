#pragma once
// Telnet bytes under their RFC names, and the telnet unit's types and exceptions.

#include <cstdint>
#include <functional>

#include "IdException.h"

class TComponent;

namespace TelnetByte {
// RFC 854
constexpr uint8_t SE = 240;
constexpr uint8_t SB = 250;
constexpr uint8_t WILL = 251;
constexpr uint8_t WONT = 252;
constexpr uint8_t DO = 253;
constexpr uint8_t DONT = 254;
constexpr uint8_t IAC = 255;
} // namespace TelnetByte

namespace TelnetOption {
constexpr uint8_t ECHO = 1;            // RFC 857
constexpr uint8_t TERMINAL_TYPE = 24;  // RFC 1091
constexpr uint8_t END_OF_RECORD = 25;  // RFC 885
} // namespace TelnetOption

namespace TerminalTypeCommand {
constexpr uint8_t IS = 0;
constexpr uint8_t SEND = 1;
} // namespace TerminalTypeCommand

enum TNegotiationState : uint8_t {
    nsData,       // ordinary data
    nsCommand,    // IAC has arrived
    nsSubOption,  // IAC SB has arrived; the option byte is awaited
    nsWill,       // IAC WILL has arrived; the option byte is awaited
    nsDo,         // IAC DO has arrived; the option byte is awaited
    nsWont,       // IAC WONT has arrived; the option byte is awaited
    nsDont,       // IAC DONT has arrived; the option byte is awaited
    nsSubSkip,    // IAC SB IAC has arrived; the next byte is discarded
    nsSubData,    // subnegotiation data is being collected
    nsSubCommand, // IAC has arrived inside subnegotiation data
};

enum TTelnetCommand : uint8_t { tcmPeerEchoes, tcmEchoLocally, tcmNoEcho };

using TClientEvent = std::function<void()>;
using TTnDataAvail = std::function<void(AnsiString Buffer)>;
using TOnTelnetCommand = std::function<void(TComponent* Sender, TTelnetCommand Status)>;

class EIdTelnetError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdTelnetClientConnectError : public EIdTelnetError {
public:
    EIdTelnetClientConnectError() : EIdTelnetError("server not responding") {}
};

class EIdTelnetServerOnDataAvailableIsNil : public EIdTelnetError {
public:
    EIdTelnetServerOnDataAvailableIsNil() : EIdTelnetError("OnDataAvailable event is nil.") {}
};
