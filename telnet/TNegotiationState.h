#pragma once
// Where the negotiation filter stands between two bytes, and so between two blocks.

#include <cstdint>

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
