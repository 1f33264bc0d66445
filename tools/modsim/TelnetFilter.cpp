/*
 * Separates telnet commands from data with a state machine that takes one byte at a time. Data
 * bytes are returned and finished commands go to the caller's list, so the order between the two
 * is not kept. The state, the command byte and a half-collected subnegotiation stay in members
 * between calls; reset() drops them, as a new stream needs.
 */
#include "TelnetFilter.h"

void TelnetFilter::reset()
{
    state_ = State::Data;
    command_ = 0;
    sub_ = {};
}

std::string TelnetFilter::feed(std::string_view in, std::vector<Event>& events)
{
    std::string data;
    data.reserve(in.size());

    for (const char ch : in) {
        const auto b = static_cast<unsigned char>(ch);
        switch (state_) {
        case State::AfterCr:
            // Any byte but NUL is handled as ordinary input, so CR LF yields both bytes and CR IAC
            // still starts a command.
            state_ = State::Data;
            if (b == 0) // CR NUL is how telnet sends a bare CR
                break;
            [[fallthrough]];
        case State::Data:
            if (b == Iac) {
                state_ = State::Iac;
            } else {
                data += ch;
                if (ch == '\r')
                    state_ = State::AfterCr;
            }
            break;
        case State::Iac:
            // A doubled IAC is one data byte of 255.
            if (b == Iac) {
                data += ch;
                state_ = State::Data;
            } else if (b == Will || b == Wont || b == Do || b == Dont) {
                command_ = b;
                state_ = State::Option;
            } else if (b == Sb) {
                state_ = State::SubOption;
            } else {
                state_ = State::Data; // NOP, GA, AYT and friends carry no data
            }
            break;
        case State::Option:
            // For example, 255 251 24 arrives here as Will with option 24.
            events.push_back(Event{command_, b, {}});
            state_ = State::Data;
            break;
        case State::SubOption:
            sub_ = Event{Sb, b, {}};
            state_ = State::Sub;
            break;
        case State::Sub:
            // Bytes past the limit are dropped but still examined, so the end is found.
            if (b == Iac)
                state_ = State::SubIac;
            else if (sub_.data.size() < MaxSubnegotiation)
                sub_.data += ch;
            break;
        case State::SubIac:
            if (b == Iac) {
                if (sub_.data.size() < MaxSubnegotiation)
                    sub_.data += ch;
                state_ = State::Sub;
            } else {
                events.push_back(std::move(sub_));
                sub_ = {};
                state_ = State::Data;
                if (b != Se) {
                    // A client that forgets SE: treat the byte as the next command.
                    state_ = State::Iac;
                    const char again = ch;
                    // The byte is not IAC here, so the nested call returns no data and goes no
                    // deeper; after 255 250 24 255 251 it leaves the filter waiting for Will's
                    // option.
                    std::string rest = feed(std::string_view(&again, 1), events);
                    data += rest;
                }
            }
            break;
        }
    }
    return data;
}
