#pragma once
// What a session with the module simulator shows as text: its answers to GetIP, and the lines
// it logs. Any thread.

#include <cstddef>
#include <string>
#include <string_view>

// What print(wifi.sta.getip()) shows, before and after the module has joined a network, as
// lines framed by line feeds.
extern const std::string kNilLine;
extern const std::string kAddressLine;

size_t Occurrences(std::string_view Text, std::string_view Part);

// Lower-case hex digits, two a byte, as the simulator logs the bytes it was given.
std::string Hex(std::string_view Bytes);

// The simulator's log line for a station configuration.
std::string StaConfigLogLine(std::string_view Name, std::string_view Password);
