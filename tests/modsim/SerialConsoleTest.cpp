/*
 * Types bursts of bytes into a simulated serial console and compares everything it prints, echo
 * and prompt included, with what the firmware of 2015, 2017 or 2020 is expected to print. Input
 * goes through SerialConsole to a LuaConsole, whose output returns through SerialConsole::print
 * and is collected in a string. The year set in the ModuleConfig and passed to the console decides
 * how line ends and bursts are treated and which form of wifi.sta.config is accepted.
 */
#include "SerialConsole.h"
#include "EventLog.h"
#include "FakeClock.h"
#include "LuaConsole.h"
#include "ModuleState.h"
#include "StationCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The serial console of one firmware year over a Lua prompt, recording what it prints.
class Serial {
public:
    // The year goes to both the module and the serial console, which have to agree on it. The
    // console is attached in the body because it is declared after serial and does not exist yet
    // when serial is built.
    explicit Serial(int firmware)
        : module(configFor(firmware)), serial(
                                           firmware, [this](std::string_view t) { out += t; }, &log)
    {
        serial.attach(console);
    }

    // Feeds the bursts one after another and returns everything printed meanwhile.
    std::string feed(const std::vector<std::string>& bursts)
    {
        // Leaves out whatever was printed before this call, so the result belongs to these bursts
        // alone. Each string is handed over as one read.
        out.clear();
        for (const std::string& burst : bursts)
            serial.feed(burst);
        return std::exchange(out, {});
    }

    // Static because it runs in the initializer list, before the other members exist.
    static ModuleConfig configFor(int firmware)
    {
        ModuleConfig config;
        config.firmware = firmware;
        return config;
    }

    // Members are built in this order, and later ones use earlier ones: console takes the clock,
    // module, serial and log, while serial writes to out and log. The callbacks hold this object's
    // address, so it must stay where it was built.
    FakeClock clock;
    ModuleState module;
    std::string out;
    std::ostringstream logText;
    EventLog log{logText};
    SerialConsole serial;
    LuaConsole console{module, [this](std::string_view text) { serial.print(text); }, &log, clock.reader()};
};

struct LineCase {
    const char* name;
    int firmware;
    std::vector<std::string> bursts;
    std::string printed;
};

// The expected text is the echo, with the line end shown as CR LF, then the output, then the
// prompt. For 2015, "=1\r" followed by "\n" in a second read gives "=1\r\n1\r\n> " and then "\r\n>
// ", as the late LF counts as an empty line. With "=1\n=2\n" in one burst, 2015 and 2017 print
// only the first result; 2020 answers both lines.
const std::vector<LineCase> LineCases = {
    {"a line runs at its LF", 2017, {"=1\n"}, "=1\r\n1\r\n> "},
    {"nothing runs before the line end", 2017, {"=1"}, "=1"},
    {"the line end in a later read", 2017, {"=1", "\n"}, "=1\r\n1\r\n> "},
    {"CR LF counts once", 2017, {"=1\r\n"}, "=1\r\n1\r\n> "},
    {"CR LF cut between reads counts once", 2020, {"=1\r", "\n"}, "=1\r\n1\r\n> "},
    {"LF CR counts once", 2020, {"=1\n\r"}, "=1\r\n1\r\n> "},
    {"CR alone ends the line", 2017, {"=1\r"}, "=1\r\n1\r\n> "},
    {"an empty line gives a prompt", 2017, {"\n"}, "\r\n> "},
    {"an unfinished chunk prompts >>",
     2020,
     {"for i=1,2 do\n", "print(i) end\n"},
     "for i=1,2 do\r\n>> print(i) end\r\n1\r\n2\r\n> "},
    {"2015 takes the LF after a CR along", 2015, {"=1\r\n"}, "=1\r\n1\r\n> "},
    {"2015 takes an LF in a later read as a line of its own", 2015, {"=1\r", "\n"}, "=1\r\n1\r\n> \r\n> "},
    {"2015 drops the rest of a burst", 2015, {"=1\n=2\n"}, "=1\r\n1\r\n> "},
    {"2017 drops the rest of a burst", 2017, {"=1\n=2\n"}, "=1\r\n1\r\n> "},
    {"2020 runs every line of a burst", 2020, {"=1\n=2\n"}, "=1\r\n1\r\n> =2\r\n2\r\n> "},
    {"each LF printed as CR LF", 2020, {"print(\"a\\nb\")\n"}, "print(\"a\\nb\")\r\na\r\nb\r\n> "},
};

TEST(SerialConsoleTest, RunsALineAtItsLineEndAsTheFirmwareOfItsYear)
{
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE(c.name);
        Serial serial(c.firmware);
        EXPECT_EQ(serial.feed(c.bursts), c.printed);
    }
}

TEST(SerialConsoleTest, ALineOf255BytesRunsAsItStands)
{
    Serial serial(2020);
    // Two bytes of "x=" and 253 digits make 255; the 9 added below is byte 256, just before the
    // line end.
    const std::string line = "x=" + std::string(253, '1');
    const std::string printed = serial.feed({line + "9\n"});
    EXPECT_EQ(printed.substr(0, 255), line);
    // Nothing is left waiting in the Lua prompt, so the line end completed the chunk.
    EXPECT_EQ(serial.console.pendingInput(), 0u);
}

TEST(SerialConsoleTest, BootsWithNoiseABannerAndThePrompt)
{
    for (const int firmware : {2015, 2017, 2020}) {
        SCOPED_TRACE(firmware);
        Serial serial(firmware);
        // Boot prints outside feed(), so the text is read from out directly. The noise comes
        // before the banner, which is why the banner is searched for and only the end is compared.
        serial.serial.boot();
        EXPECT_NE(serial.out.find("NodeMCU"), std::string::npos);
        EXPECT_TRUE(serial.out.ends_with("\r\n> "));
        EXPECT_EQ(serial.serial.speed(), firmware == 2015 ? 9600 : 115200);
    }
}

struct StationCase {
    int firmware;
    std::string password;
    std::string printed; // after the echo, before the prompt
    bool configured;
};

// The line SET STA sends over a serial line, on the firmware of each year: configured where the
// settings are right, otherwise the firmware's own message, once.
TEST(SerialConsoleTest, TheStationLineConfiguresEveryFirmwareOrShowsItsOwnMessage)
{
    // "short" has 5 bytes, outside the allowed 0 or 8 to 64. An accepted line prints nothing
    // between its echo and the prompt.
    const StationCase cases[] = {
        {2015, "secret123", "", true},
        {2017, "secret123", "", true},
        {2020, "secret123", "", true},
        {2017, "short", "bad argument #1 to '?' (pwd: length:0 or 8-64)\r\n", false},
        {2020, "short", "bad argument #1 to '?' (pwd: length:0 or 8-64)\r\n", false},
    };
    for (const StationCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.firmware) + " " + c.password);
        Serial serial(c.firmware);
        // The same builder serves each year; the test does not tell it which firmware will read
        // the line.
        const std::string line = StationCommand::OverSerialLine("HomeNet", c.password);
        const std::string printed = serial.feed({line + "\n"});
        EXPECT_EQ(printed, line + "\r\n" + c.printed + "> ");
        // A refused password must leave the ssid unset too, so no half of the settings is applied.
        EXPECT_EQ(serial.module.stationSsid(), c.configured ? "HomeNet" : "");
        EXPECT_EQ(serial.module.stationPassword(), c.configured ? c.password : "");
    }
}

// Today's telnet command on each year's firmware: the table form alone is refused by 2015's, the
// string form by later firmware, which is why the serial line sends the line above instead.
TEST(SerialConsoleTest, EachYearTakesOneFormOnly)
{
    struct Case {
        int firmware;
        std::string command;
        std::string message;
    };
    const Case cases[] = {
        {2015, "wifi.sta.config({ssid=\"a\",pwd=\"secret123\"})",
         "stdin:1: bad argument #1 to 'config' (string expected, got table)\r\n"},
        {2017, "wifi.sta.config(\"a\",\"secret123\")",
         "stdin:1: bad argument #1 to 'config' (config table not found!)\r\n"},
        {2020, "wifi.sta.config(\"a\",\"secret123\")",
         "stdin:1: bad argument #1 to 'config' (config table not found!)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        Serial serial(c.firmware);
        // The whole output is compared, so the error must appear once, after the echo, and be
        // followed by a fresh prompt.
        EXPECT_EQ(serial.feed({c.command + "\n"}), c.command + "\r\n" + c.message + "> ");
    }
}

} // namespace
