// The station command over each way in: over telnet the bytes the tool has always sent; over a
// serial line one line the console takes whole.

#include <gtest/gtest.h>

#include <string>

#include "StationCommand.h"

namespace {

TEST(StationCommand, OverTelnetIsThe2015FormAsAlwaysSent)
{
    EXPECT_EQ(StationCommand::OverTelnet("HomeNet", "secret123"), "wifi.sta.config(\"HomeNet\",\"secret123\")");
    EXPECT_EQ(StationCommand::OverTelnet("a\"b", "c\\\n"), "wifi.sta.config(\"a\\\"b\",\"c\\\\\\010\")");
}

TEST(StationCommand, OverASerialLineTriesTheTableFormThenThe2015FormOnly)
{
    EXPECT_EQ(StationCommand::OverSerialLine("HomeNet", "secret123"),
              "local c,s,p,o,e=wifi.sta.config,\"HomeNet\",\"secret123\" o,e=pcall(c,{ssid=s,pwd=p,save=true}) if not "
              "o and e:find\"string exp\" then o,e=pcall(c,s,p) end if not o then print(e) end");
    // Typed text is escaped as over telnet: no line end inside the line.
    const std::string line = StationCommand::OverSerialLine("a\"\r\n", "x");
    EXPECT_NE(line.find("\"a\\\"\\013\\010\""), std::string::npos) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
}

// The longest name (32 bytes) with the longest WPA passphrase (63) fits the console's 255.
TEST(StationCommand, TheLongestPlainNameAndPassphraseFitOneConsoleLine)
{
    EXPECT_LE(StationCommand::OverSerialLine(std::string(32, 'n'), std::string(63, 'p')).size(), 255u);
}

} // namespace
