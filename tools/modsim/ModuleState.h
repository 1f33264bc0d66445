#pragma once

#include "ModuleConfig.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The parts of a module that live outside the Lua interpreter: radio mode,
// the station and access point settings and the flash file list. They
// survive a restart, as they would in the module's flash.
class ModuleState {
public:
    using Clock = std::chrono::steady_clock;

    enum Mode { NullMode = 0, Station = 1, SoftAp = 2, StationAp = 3 };

    // Values of wifi.sta.status() on the firmware.
    enum StationStatus { StaIdle = 0, StaConnecting = 1, StaWrongPassword = 2, StaApNotFound = 3, StaGotIp = 5 };

    struct Address {
        std::string ip;
        std::string netmask;
        std::string gateway;
    };

    explicit ModuleState(ModuleConfig config = {});

    const ModuleConfig& config() const { return config_; }

    int mode() const { return mode_; }
    bool setMode(int mode);

    void configureStation(std::string ssid, std::string password, Clock::time_point now);
    const std::string& stationSsid() const { return staSsid_; }
    const std::string& stationPassword() const { return staPassword_; }
    StationStatus stationStatus(Clock::time_point now) const;
    std::optional<Address> stationAddress(Clock::time_point now) const;

    void configureAccessPoint(std::string ssid, std::string password);
    const std::string& accessPointSsid() const { return apSsid_; }
    const std::string& accessPointPassword() const { return apPassword_; }
    std::optional<Address> accessPointAddress() const;

    const std::map<std::string, long>& files() const { return files_; }
    void formatFlash() { files_.clear(); }

private:
    ModuleConfig config_;
    int mode_;
    std::string staSsid_;
    std::string staPassword_;
    Clock::time_point staConnectedAt_{};
    std::string apSsid_;
    std::string apPassword_;
    std::map<std::string, long> files_;
};
