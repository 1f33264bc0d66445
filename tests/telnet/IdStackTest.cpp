// Name resolution. The errors' Windows Sockets numbers and texts: posix/IdStackErrorTest.cpp.

#include <gtest/gtest.h>

#include <cstring>

#include "TIdStack.h"

namespace {

std::string Dotted(uint32_t Address)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &Address, sizeof bytes); // network byte order: the first part first
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

TEST(IdStack, DottedQuadsAreAddressesNeverNames)
{
    const struct {
        const char* text;
        const char* address; // nullptr: not a dotted quad
    } cases[] = {
        {"192.168.4.1", "192.168.4.1"},
        {"0192.168.4.1", "192.168.4.1"}, // leading zeros are decimal, not octal
        {"192.168.004.001", "192.168.4.1"},
        {"0000000255.0.0.010", "255.0.0.10"},
        {"0.0.0.0", "0.0.0.0"},
        {"256.1.1.1", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4.", nullptr},
        {"1..3.4", nullptr},
        {"+1.2.3.4", nullptr},
        {"0x1.2.3.4", nullptr},
        {" 1.2.3.4", nullptr},
        {"1.2.3.4 ", nullptr},
        {"99999999999.1.1.1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        const bool parsed = TIdStack::ParseDottedQuad(c.text, address);
        EXPECT_EQ(parsed, c.address != nullptr) << c.text;
        if (parsed && c.address != nullptr) {
            EXPECT_EQ(Dotted(address), c.address) << c.text;
            EXPECT_EQ(Dotted(TIdStack::ResolveHost(c.text)), c.address) << c.text;
        }
    }
}

} // namespace
