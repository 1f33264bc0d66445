#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What a simulated module looks like from outside: its ids, its flash
// contents and the networks its radio can see. Read from a small
// key=value file with [sections]; see README.md for the format.
class ModuleConfig {
public:
    struct Network {
        std::string ssid;
        std::string password;
        int authmode = 3;
        int rssi = -70;
        std::string bssid = "aa:bb:cc:dd:ee:ff";
        int channel = 1;
    };

    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    std::uint32_t chipId = 10544592;
    std::uint32_t flashId = 1458400;
    int heap = 40256;
    int wifiMode = 3;
    std::string stationIp = "192.168.1.57";
    std::string stationNetmask = "255.255.255.0";
    std::string stationGateway = "192.168.1.1";
    std::chrono::milliseconds scanDelay{200};
    // The defaults below are those of a 2015 firmware; a test about something else relaxes them.
    // From wifi.sta.config() to an address; wifi.sta.getip() gives nil meanwhile.
    std::chrono::milliseconds connectDelay{3000};
    // wifi.sta.config() and wifi.ap.config() return true, as later firmwares do, instead of nothing.
    bool configReturnsTrue = false;
    // wifi.ap.config() takes the password also from t[1] when t.pwd is missing.
    bool apConfigPositionalPassword = false;
    // The firmware's year, as `--firmware` gives it: 2015 takes only wifi.sta.config("ssid","pwd"),
    // 2017 and later only the table form, 2020 and later run a telnet text only at its line end.
    // 0: the simulator's own leniency, both forms and no line end needed.
    int firmware = 0;
    // node.restart() drops the connection with a reset (RST); otherwise with an orderly close.
    bool restartResets = true;
    // A client that sends nothing and is sent nothing for this long is closed; zero: never.
    std::chrono::seconds idleTimeout{180};
    std::vector<Network> networks = defaultNetworks();
    std::map<std::string, long> files = {{"init.lua", 245}, {"config.lua", 88}};

    static std::vector<Network> defaultNetworks();

    // Starts from the defaults; a [network] or [files] section in the text
    // replaces the whole default list. Throws Error naming the line.
    static ModuleConfig parse(std::string_view text);
    static ModuleConfig load(const std::string& path);

    const Network* findNetwork(std::string_view ssid) const;
};
