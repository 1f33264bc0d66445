/*
 * Turns sectioned key=value text into a ModuleConfig. load() reads the file and hands its text to
 * parse(), which walks it line by line, remembers the current section and sends most values
 * through a helper that checks them. A helper that rejects a value throws an Error with the line
 * number and key, and load() puts the path in front, so a caller gets a complete configuration or
 * an exception. Missing BSSIDs are filled in only after the last line, when the list of networks
 * is final.
 */
#include "ModuleConfig.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The result is a view into the caller's characters and lives no longer than they do. Removing
// '\r' as well lets text with CRLF line ends parse like text with plain line feeds.
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    // Cannot be npos, because a character outside the set was found above.
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Parses as long long and checks the range before narrowing, so the bounds passed in have to fit
// into Int. With the range -120 to 0, "-67" gives -67, while "5", "-67dB" and an empty value
// throw.
template <typename Int>
Int parseInt(std::string_view value, long long min, long long max, const std::string& where)
{
    long long v = 0;
    const auto* end = value.data() + value.size();
    // from_chars takes no leading blank or plus sign and stops at the first character that is no
    // digit, so ptr != end catches trailing text. A number too large for long long is reported
    // through ec.
    const auto [ptr, ec] = std::from_chars(value.data(), end, v);
    if (value.empty() || ec != std::errc() || ptr != end || v < min || v > max)
        throw ModuleConfig::Error(where + ": expected a number from " + std::to_string(min) + " to "
                                  + std::to_string(max) + ", got '" + std::string(value) + "'");
    return static_cast<Int>(v);
}

// inet_pton() serves only as a check here; the address is kept as text.
std::string parseAddress(std::string_view value, const std::string& where)
{
    // The copy is needed because inet_pton() wants a terminated string, which a view into the
    // middle of the text is not.
    std::string text(value);
    in_addr addr{};
    if (::inet_pton(AF_INET, text.c_str(), &addr) != 1)
        throw ModuleConfig::Error(where + ": '" + text + "' is not an IPv4 address");
    return text;
}

// A key that names one of two behaviours.
bool parseChoice(std::string_view value, std::string_view whenTrue, std::string_view whenFalse,
                 const std::string& where)
{
    if (value == whenTrue)
        return true;
    if (value == whenFalse)
        return false;
    throw ModuleConfig::Error(where + ": expected " + std::string(whenTrue) + " or " + std::string(whenFalse)
                              + ", got '" + std::string(value) + "'");
}

// Six pairs of hex digits and five colons make 17 characters. Positions 2, 5, 8, 11 and 14 must be
// colons, the ones where i % 3 is 2. Upper and lower case are kept as written.
std::string parseBssid(std::string_view value, const std::string& where)
{
    bool ok = value.size() == 17;
    for (std::size_t i = 0; ok && i < value.size(); ++i) {
        const char c = value[i];
        // The cast matters for bytes above 0x7f: isxdigit() is undefined for negative values,
        // which a signed char would give.
        ok = (i % 3 == 2) ? c == ':' : std::isxdigit(static_cast<unsigned char>(c)) != 0;
    }
    if (!ok)
        throw ModuleConfig::Error(where + ": '" + std::string(value) + "' is not a BSSID like aa:bb:cc:dd:ee:ff");
    return std::string(value);
}

} // namespace

std::vector<ModuleConfig::Network> ModuleConfig::defaultNetworks()
{
    return {
        {"HomeNet", "secret123", 3, -67, "aa:bb:cc:dd:ee:01", 6},
        {"CafeGuest", "", 0, -80, "aa:bb:cc:dd:ee:02", 1},
        {"Neighbour's WiFi", "not-yours-42", 4, -88, "aa:bb:cc:dd:ee:03", 11},
    };
}

// The match is exact and the first of several equal names wins. The pointer leads into networks,
// so it is invalid once that vector is changed; nullptr means the name is unknown.
const ModuleConfig::Network* ModuleConfig::findNetwork(std::string_view ssid) const
{
    for (const auto& n : networks)
        if (n.ssid == ssid)
            return &n;
    return nullptr;
}

ModuleConfig ModuleConfig::parse(std::string_view text)
{
    enum class Section { None, Module, Network, Files };

    ModuleConfig config;
    Section section = Section::None;
    bool networksReplaced = false;
    bool filesReplaced = false;
    int lineNo = 0;

    // Runs when a section ends, because ssid= may stand anywhere inside it. The line reported is
    // therefore the next header or the last line of the text.
    auto checkNetwork = [&](int endLine) {
        if (section == Section::Network && config.networks.back().ssid.empty())
            throw Error("line " + std::to_string(endLine) + ": [network] section without ssid=");
    };

    while (!text.empty()) {
        const auto nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
        // Without the test for npos, nl + 1 would wrap to 0 and the last line would be read again
        // forever.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        const std::string where = "line " + std::to_string(lineNo);

        const std::string_view line = trim(raw);
        // Comments are recognised only at the start of a line, so a value such as a password may
        // contain '#' or ';'.
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;

        if (line.front() == '[') {
            if (line.back() != ']')
                throw Error(where + ": section header must end with ']'");
            // Has to come before the section changes and a new network is appended, since it looks
            // at the section just ended and at networks.back(). A lone "[" has already failed the
            // test above, so the length minus 2 below cannot wrap.
            checkNetwork(lineNo);
            const std::string_view name = trim(line.substr(1, line.size() - 2));
            if (name == "module") {
                section = Section::Module;
            } else if (name == "network") {
                // Only the first [network] header drops the default list; later ones add to it.
                // Two such sections thus give exactly two networks.
                if (!networksReplaced)
                    config.networks.clear();
                networksReplaced = true;
                config.networks.emplace_back();
                // A new Network starts with a default BSSID. Clearing it marks the value as not
                // given, which the loop at the end looks for.
                config.networks.back().bssid.clear();
                section = Section::Network;
            } else if (name == "files") {
                // A [files] header with no entries below it leaves the module without files.
                if (!filesReplaced)
                    config.files.clear();
                filesReplaced = true;
                section = Section::Files;
            } else {
                throw Error(where + ": unknown section [" + std::string(name) + "]");
            }
            continue;
        }

        // The first '=' separates key and value, so "password=a=b" gives the password "a=b".
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            throw Error(where + ": expected key=value");
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        const std::string keyWhere = where + " (" + std::string(key) + ")";

        switch (section) {
        case Section::None: throw Error(where + ": key outside of a section");
        case Section::Module:
            if (key == "chipid")
                config.chipId = parseInt<std::uint32_t>(value, 0, 0xffffffffLL, keyWhere);
            else if (key == "flashid")
                config.flashId = parseInt<std::uint32_t>(value, 0, 0xffffffffLL, keyWhere);
            else if (key == "heap")
                config.heap = parseInt<int>(value, 0, 1 << 20, keyWhere);
            else if (key == "mode")
                config.wifiMode = parseInt<int>(value, 1, 3, keyWhere);
            else if (key == "ip")
                config.stationIp = parseAddress(value, keyWhere);
            else if (key == "netmask")
                config.stationNetmask = parseAddress(value, keyWhere);
            else if (key == "gateway")
                config.stationGateway = parseAddress(value, keyWhere);
            else if (key == "scan_delay_ms")
                config.scanDelay = std::chrono::milliseconds(parseInt<int>(value, 0, 60000, keyWhere));
            else if (key == "connect_delay_ms")
                config.connectDelay = std::chrono::milliseconds(parseInt<int>(value, 0, 600000, keyWhere));
            else if (key == "config_returns")
                config.configReturnsTrue = parseChoice(value, "true", "nothing", keyWhere);
            else if (key == "ap_config_positional_pwd")
                config.apConfigPositionalPassword = parseChoice(value, "used", "ignored", keyWhere);
            else if (key == "restart_drop")
                config.restartResets = parseChoice(value, "reset", "close", keyWhere);
            else if (key == "idle_timeout_s")
                config.idleTimeout = std::chrono::seconds(parseInt<int>(value, 0, 86400, keyWhere));
            else
                throw Error(where + ": unknown key '" + std::string(key) + "' in [module]");
            break;
        case Section::Network: {
            auto& net = config.networks.back();
            if (key == "ssid") {
                if (value.empty() || value.size() > 32)
                    throw Error(keyWhere + ": an ssid has 1 to 32 bytes");
                net.ssid = std::string(value);
            } else if (key == "password") {
                net.password = std::string(value);
            } else if (key == "authmode") {
                net.authmode = parseInt<int>(value, 0, 4, keyWhere);
            } else if (key == "rssi") {
                net.rssi = parseInt<int>(value, -120, 0, keyWhere);
            } else if (key == "bssid") {
                net.bssid = parseBssid(value, keyWhere);
            } else if (key == "channel") {
                net.channel = parseInt<int>(value, 1, 14, keyWhere);
            } else {
                throw Error(where + ": unknown key '" + std::string(key) + "' in [network]");
            }
            break;
        }
        case Section::Files:
            if (key.empty())
                throw Error(where + ": file name missing");
            // A name given twice keeps the later number.
            config.files[std::string(key)] = parseInt<long>(value, 0, 4 << 20, keyWhere);
            break;
        }
    }
    // The last section has no header after it that would trigger this check.
    checkNetwork(lineNo);

    // A network written without a bssid still needs a distinct one in scan results.
    int generated = 0;
    // The counter includes networks that have their own BSSID, so the last byte follows the
    // position in the list: the third network gets 02:00:00:00:00:03. The mask keeps that byte at
    // two digits, which fits the buffer of 17 characters and a terminator.
    for (auto& net : config.networks) {
        ++generated;
        if (net.bssid.empty()) {
            char buf[18];
            std::snprintf(buf, sizeof buf, "02:00:00:00:00:%02x", generated & 0xff);
            net.bssid = buf;
        }
    }
    return config;
}

ModuleConfig ModuleConfig::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // Empty text is valid and gives the defaults.
        return parse(text.str());
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
}
