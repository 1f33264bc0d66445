#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Separates telnet commands (IAC sequences) from the data a client sends.
// Keeps its state between blocks, so a command split across two reads is
// still recognised.
class TelnetFilter {
public:
    static constexpr unsigned char Iac = 255;
    static constexpr unsigned char Dont = 254;
    static constexpr unsigned char Do = 253;
    static constexpr unsigned char Wont = 252;
    static constexpr unsigned char Will = 251;
    static constexpr unsigned char Sb = 250;
    static constexpr unsigned char Se = 240;

    static constexpr unsigned char OptEcho = 1;
    static constexpr unsigned char OptTerminalType = 24;

    // Longer subnegotiations are cut; a terminal name is far shorter.
    static constexpr std::size_t MaxSubnegotiation = 256;

    struct Event {
        unsigned char command = 0; // Will, Wont, Do, Dont or Sb
        unsigned char option = 0;
        std::string data; // subnegotiation bytes after the option, IAC IAC undone
        bool operator==(const Event&) const = default;
    };

    // Returns the data bytes of `in`; commands are appended to `events`.
    std::string feed(std::string_view in, std::vector<Event>& events);
    void reset();

private:
    enum class State { Data, AfterCr, Iac, Option, SubOption, Sub, SubIac };

    State state_ = State::Data;
    unsigned char command_ = 0;
    Event sub_;
};
