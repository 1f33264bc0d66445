#pragma once
// Telnet bytes under their RFC names.

#include <cstdint>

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
constexpr uint8_t ECHO = 1;           // RFC 857
constexpr uint8_t TERMINAL_TYPE = 24; // RFC 1091
constexpr uint8_t END_OF_RECORD = 25; // RFC 885
} // namespace TelnetOption

// RFC 1091
namespace TerminalTypeCommand {
constexpr uint8_t IS = 0;
constexpr uint8_t SEND = 1;
} // namespace TerminalTypeCommand
