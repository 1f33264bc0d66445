/*
 * Keeps the module's radio settings and works out status answers on the spot, with nothing running
 * in the background. configureStation() stores the credentials and the moment the attempt is
 * decided. stationStatus() then derives the outcome from the mode, that moment and the configured
 * networks, and stationAddress() builds on it.
 */
#include "ModuleState.h"

#include <cstdio>
#include <utility>

namespace {

// The firmware's factory access point name: ESP_ and the chip id in hex.
std::string factoryApName(std::uint32_t chipId)
{
    // Ten characters and the NUL fit: the mask leaves six digits, so 0x1A2B3C gives ESP_1A2B3C.
    char name[16];
    std::snprintf(name, sizeof name, "ESP_%06X", static_cast<unsigned>(chipId & 0xffffff));
    return name;
}

} // namespace

// The later members read config_, not the moved-from parameter; this relies on config_ being
// declared first.
ModuleState::ModuleState(ModuleConfig config)
    : config_(std::move(config)), mode_(config_.wifiMode), apSsid_(factoryApName(config_.chipId)), files_(config_.files)
{
}

bool ModuleState::setMode(int mode)
{
    if (mode < NullMode || mode > StationAp)
        return false;
    mode_ = mode;
    return true;
}

void ModuleState::configureStation(std::string ssid, std::string password, Clock::time_point now)
{
    staSsid_ = std::move(ssid);
    staPassword_ = std::move(password);
    staConnectedAt_ = now + config_.connectDelay;
}

ModuleState::StationStatus ModuleState::stationStatus(Clock::time_point now) const
{
    // Station and StationAp (1 and 3) share bit 0, so one test covers both modes.
    if ((mode_ & Station) == 0 || staSsid_.empty())
        return StaIdle;
    // The radio learns whether the network exists and takes the password only by trying.
    if (now < staConnectedAt_)
        return StaConnecting;
    const auto* net = config_.findNetwork(staSsid_);
    if (net == nullptr)
        return StaApNotFound;
    if (net->password != staPassword_)
        return StaWrongPassword;
    return StaGotIp;
}

std::optional<ModuleState::Address> ModuleState::stationAddress(Clock::time_point now) const
{
    if (stationStatus(now) != StaGotIp)
        return std::nullopt;
    return Address{config_.stationIp, config_.stationNetmask, config_.stationGateway};
}

void ModuleState::configureAccessPoint(std::string ssid, std::string password)
{
    apSsid_ = std::move(ssid);
    apPassword_ = std::move(password);
}

std::optional<ModuleState::Address> ModuleState::accessPointAddress() const
{
    if ((mode_ & SoftAp) == 0)
        return std::nullopt;
    return Address{"192.168.4.1", "255.255.255.0", "192.168.4.1"};
}
