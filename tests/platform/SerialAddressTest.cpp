// Which addresses name a serial line, under each system's rules, and the device each opens.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SerialAddress.h"

namespace {

using SerialAddress::Rules;

// The rules are passed as an argument and not taken from the system the test runs on, so both sets
// are tested on either one.
TEST(SerialAddressTest, NamesASerialLineByEachSystemsRules)
{
    struct Case {
        std::string address;
        Rules rules;
        std::optional<std::string> device; // nullopt: a host
    };
    // Under the Windows rules COM1 to COM256 count, in any letter case but without a leading zero
    // or a trailing blank. Up to COM9 the name is used as typed; from COM10 on it gets the device
    // prefix, so "com256" opens "\\.\com256". An address that already has the prefix passes
    // unchanged if a name follows it. Under the POSIX rules "/dev/ttyUSB0" is a device, but the
    // same path without its leading slash is a host.
    const Case cases[] = {
        {"COM1", Rules::Windows, "COM1"},
        {"com3", Rules::Windows, "com3"},
        {"Com9", Rules::Windows, "Com9"},
        {"COM10", Rules::Windows, "\\\\.\\COM10"},
        {"com256", Rules::Windows, "\\\\.\\com256"},
        {"COM257", Rules::Windows, std::nullopt},
        {"COM0", Rules::Windows, std::nullopt},
        {"COM03", Rules::Windows, std::nullopt},
        {"COM", Rules::Windows, std::nullopt},
        {"COM3 ", Rules::Windows, std::nullopt},
        {"COMPUTER", Rules::Windows, std::nullopt},
        {"\\\\.\\COM12", Rules::Windows, "\\\\.\\COM12"},
        {"\\\\.\\CNCA0", Rules::Windows, "\\\\.\\CNCA0"},
        {"\\\\.\\", Rules::Windows, std::nullopt},
        {"/dev/ttyUSB0", Rules::Windows, std::nullopt},
        {"192.168.4.1", Rules::Windows, std::nullopt},
        {"/dev/ttyUSB0", Rules::Posix, "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0", Rules::Posix,
         "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"},
        {"COM3", Rules::Posix, std::nullopt},
        {"dev/ttyUSB0", Rules::Posix, std::nullopt},
        {"192.168.4.1", Rules::Posix, std::nullopt},
        {"localhost", Rules::Posix, std::nullopt},
        {"", Rules::Posix, std::nullopt},
        {"", Rules::Windows, std::nullopt},
    };
    for (const Case& c : cases) {
        // The rules belong in the trace because some addresses, such as "/dev/ttyUSB0" and the
        // empty one, appear under both systems.
        SCOPED_TRACE(c.address + (c.rules == Rules::Windows ? " (Windows)" : " (POSIX)"));
        EXPECT_EQ(SerialAddress::Device(c.address, c.rules), c.device);
    }
}

} // namespace
