/*
 * Feeds INI text to ModuleConfig::parse and compares the resulting fields, defaults and error
 * messages with what is expected. Sections fill different parts of the config: [module] sets
 * single values, each [network] adds an entry, and [files] supplies the file list. What the text
 * leaves out keeps the value of a default-constructed ModuleConfig, while a mistake throws
 * ModuleConfig::Error with the line number in its message.
 */
#include "ModuleConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModuleConfig, ReadsEverySection)
{
    // The raw string starts with a line break, so the text also covers an empty first line, a
    // comment line, and keys written with and without spaces around the equals sign.
    const auto config = ModuleConfig::parse(R"(
# a bench module
[module]
chipid = 123456
flashid=42
heap=30000
mode=1
ip=10.0.0.9
netmask=255.0.0.0
gateway=10.0.0.1
scan_delay_ms=50
connect_delay_ms=1500
config_returns=true
ap_config_positional_pwd=used
restart_drop=close
idle_timeout_s=0

[network]
ssid=Lab Net
password=  spaced pass
authmode=4
rssi=-50
bssid=00:11:22:33:44:55
channel=11

[network]
ssid=Open

[files]
init.lua=100
web/index.html=2048
)");
    EXPECT_EQ(config.chipId, 123456u);
    EXPECT_EQ(config.flashId, 42u);
    EXPECT_EQ(config.heap, 30000);
    EXPECT_EQ(config.wifiMode, 1);
    EXPECT_EQ(config.stationIp, "10.0.0.9");
    EXPECT_EQ(config.stationNetmask, "255.0.0.0");
    EXPECT_EQ(config.stationGateway, "10.0.0.1");
    EXPECT_EQ(config.scanDelay, std::chrono::milliseconds(50));
    EXPECT_EQ(config.connectDelay, std::chrono::milliseconds(1500));
    // These three switches are words in the file and booleans in the config: "true" and "used"
    // give true, but restart_drop=close gives false, because the field says whether a restart
    // resets the connection.
    EXPECT_TRUE(config.configReturnsTrue);
    EXPECT_TRUE(config.apConfigPositionalPassword);
    EXPECT_FALSE(config.restartResets);
    EXPECT_EQ(config.idleTimeout, std::chrono::seconds(0));

    // Two sections give exactly two networks, so the built-in ones are replaced, not added to. The
    // size is asserted because the entries are indexed next.
    ASSERT_EQ(config.networks.size(), 2u);
    const auto& lab = config.networks[0];
    EXPECT_EQ(lab.ssid, "Lab Net");
    // Blanks before the value are dropped, the one inside it stays.
    EXPECT_EQ(lab.password, "spaced pass");
    EXPECT_EQ(lab.authmode, 4);
    EXPECT_EQ(lab.rssi, -50);
    EXPECT_EQ(lab.bssid, "00:11:22:33:44:55");
    EXPECT_EQ(lab.channel, 11);
    const auto& open = config.networks[1];
    EXPECT_EQ(open.password, "");
    // The second network names no bssid and must still not share one with the first.
    EXPECT_NE(open.bssid, lab.bssid);

    EXPECT_EQ(config.files, (std::map<std::string, long>{{"init.lua", 100}, {"web/index.html", 2048}}));
}

TEST(ModuleConfig, KeepsDefaultsForWhatTheFileLeavesOut)
{
    const auto defaults = ModuleConfig{};
    const auto config = ModuleConfig::parse("[module]\nchipid=7\n");
    EXPECT_EQ(config.chipId, 7u);
    EXPECT_EQ(config.flashId, defaults.flashId);
    // With no [network] section in the text, the built-in networks stay.
    ASSERT_NE(config.findNetwork("HomeNet"), nullptr);
    EXPECT_EQ(config.findNetwork("HomeNet")->password, "secret123");
    EXPECT_EQ(config.files, defaults.files);

    // A section header alone is enough to replace the default files, here with an empty list.
    EXPECT_TRUE(ModuleConfig::parse("[files]\n").files.empty());
}

TEST(ModuleConfig, DefaultsAreAsStrictAsA2015Firmware)
{
    const auto config = ModuleConfig::parse("");
    EXPECT_EQ(config.connectDelay, std::chrono::milliseconds(3000));
    EXPECT_FALSE(config.configReturnsTrue);
    EXPECT_FALSE(config.apConfigPositionalPassword);
    EXPECT_TRUE(config.restartResets);
    EXPECT_EQ(config.idleTimeout, std::chrono::seconds(180));

    // Writing out the default words must give the same result as leaving the keys away.
    const auto spelledOut =
        ModuleConfig::parse("[module]\nconfig_returns=nothing\nap_config_positional_pwd=ignored\nrestart_drop=reset\n");
    EXPECT_FALSE(spelledOut.configReturnsTrue);
    EXPECT_FALSE(spelledOut.apConfigPositionalPassword);
    EXPECT_TRUE(spelledOut.restartResets);
}

TEST(ModuleConfig, RejectsMistakesNamingTheLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"chipid=1", "line 1: key outside of a section"},
        {"[module]\nchipid=abc", "line 2 (chipid): expected a number"},
        {"[module]\nchipid=-1", "line 2 (chipid): expected a number"},
        {"[module]\nmode=4", "line 2 (mode): expected a number from 1 to 3"},
        {"[module]\nchip_id=1", "line 2: unknown key 'chip_id' in [module]"},
        {"[module]\nip=192.168.1", "line 2 (ip): '192.168.1' is not an IPv4 address"},
        {"[modul]", "line 1: unknown section [modul]"},
        {"[module", "line 1: section header must end with ']'"},
        {"[module]\njust words", "line 2: expected key=value"},
        {"[network]\npassword=x\n\n[files]", "line 4: [network] section without ssid="},
        {"[network]\nssid=a\nchannel=15", "line 3 (channel): expected a number from 1 to 14"},
        {"[network]\nssid=a\nbssid=00:11:22:33:44", "line 3 (bssid): '00:11:22:33:44' is not a BSSID"},
        {"[network]\nssid=123456789012345678901234567890123", "line 2 (ssid): an ssid has 1 to 32 bytes"},
        {"[files]\ninit.lua=big", "line 2 (init.lua): expected a number"},
        {"[module]\nconfig_returns=yes", "line 2 (config_returns): expected true or nothing, got 'yes'"},
        {"[module]\nap_config_positional_pwd=1", "line 2 (ap_config_positional_pwd): expected used or ignored"},
        {"[module]\nrestart_drop=RESET", "line 2 (restart_drop): expected reset or close, got 'RESET'"},
        {"[module]\nidle_timeout_s=-5", "line 2 (idle_timeout_s): expected a number from 0 to 86400"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ModuleConfig::parse(text);
            // Reached only if parse accepted the text. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ModuleConfig::Error& e) {
            // Compared as a substring, so the message may carry more text around the expected
            // part.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(ModuleConfig, LoadNamesAMissingFile)
{
    // A file that cannot be opened raises the same exception type as a mistake in its text, so a
    // caller can handle both in one place.
    EXPECT_THROW(ModuleConfig::load("/nonexistent/modsim.ini"), ModuleConfig::Error);
}

} // namespace
