#include "SerialAddress.h"

#include <cctype>
#include <string_view>

namespace SerialAddress {

namespace {

constexpr int HighestComNumber = 256;

// The number of "COMn" typed in any case, without leading zeros; 0 when Address is none.
int ComNumber(const AnsiString& Address)
{
    if (Address.size() < 4 || Address.size() > 6) return 0;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(Address[i])) != "COM"[i]) return 0;
    }
    if (Address[3] == '0') return 0;
    int number = 0;
    for (size_t i = 3; i < Address.size(); ++i) {
        if (Address[i] < '0' || Address[i] > '9') return 0;
        number = number * 10 + (Address[i] - '0');
    }
    return number <= HighestComNumber ? number : 0;
}

// Where Windows keeps its devices by name.
constexpr std::string_view DeviceSpace = R"(\\.\)";

std::optional<AnsiString> WindowsDevice(const AnsiString& Address)
{
    if (Address.starts_with(DeviceSpace) && Address.size() > DeviceSpace.size()) return Address;
    const int number = ComNumber(Address);
    if (number == 0) return std::nullopt;
    // Only COM1 to COM9 are names of their own; the others are reached in the device space.
    return number >= 10 ? AnsiString(DeviceSpace) + Address : Address;
}

} // namespace

std::optional<AnsiString> Device(const AnsiString& Address, Rules Naming)
{
    if (Naming == Rules::Windows) return WindowsDevice(Address);
    if (!Address.empty() && Address[0] == '/') return Address;
    return std::nullopt;
}

} // namespace SerialAddress
