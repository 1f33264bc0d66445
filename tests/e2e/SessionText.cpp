/*
 * Builds the texts that tests expect in terminal output and logs, and counts matches.
 */
#include "SessionText.h"

const std::string kNilLine = "\nnil\n";
const std::string kAddressLine = "\n192.168.1.57\t255.255.255.0\t192.168.1.1\n";

size_t Occurrences(std::string_view Text, std::string_view Part)
{
    size_t count = 0;
    // Moving on by one counts overlaps too: "aa" occurs twice in "aaa".
    for (size_t at = Text.find(Part); at != std::string_view::npos; at = Text.find(Part, at + 1)) ++count;
    return count;
}

std::string Hex(std::string_view Bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : Bytes) {
        // Where char is signed, 0xc3 would be negative and index before kDigits.
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

std::string StaConfigLogLine(std::string_view Name, std::string_view Password)
{
    return "sta.config ssid=" + Hex(Name) + " pwd=" + Hex(Password) + "\n";
}
