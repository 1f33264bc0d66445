/*
 * Reads the command line and runs one simulated module, on a telnet port or, with --serial, on a
 * pseudo-terminal, until a signal stops it. Options are only collected at first; the configuration
 * and the log are opened after the loop. Then one server is built, made known to the signal
 * handler through a global pointer, announced on stdout and run. The exit status is 0 after a
 * normal end or --help, 2 for an option the loop refuses and 1 for an exception.
 */
#include "EventLog.h"
#include "ModuleConfig.h"
#include "ModuleServer.h"
#include "SerialServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// A signal handler gets no context of its own, hence globals. They point at servers on the stack
// of main() or runSerial(), are set before the handlers are installed and go back to null once
// run() returns.
ModuleServer* runningServer = nullptr;
SerialServer* runningSerial = nullptr;

// Just asks the server to stop; run() then returns in the normal flow and destructors do the
// cleanup, such as removing the serial link.
void onSignal(int)
{
    if (runningServer != nullptr)
        runningServer->stop();
    if (runningSerial != nullptr)
        runningSerial->stop();
}

constexpr const char* Usage =
    "usage: modsim [--port N] [--bind ADDR] [--config FILE] [--log FILE|-] [--negotiate]\n"
    "              [--restart-delay MS] [--firmware YEAR] [--serial [--serial-link PATH]]\n"
    "Simulates a Wi-Fi module with a Lua prompt on a telnet port (default 127.0.0.1:2323).\n"
    "  --port N            TCP port; 0 picks a free one (the first stdout line names it)\n"
    "  --bind ADDR         IPv4 address to listen on (default 127.0.0.1)\n"
    "  --config FILE       networks, ids and files of the module (see README.md)\n"
    "  --log FILE          log received/sent bytes and executed chunks; '-' is stderr\n"
    "  --negotiate         negotiate TERMINAL-TYPE and ECHO on each connection\n"
    "  --restart-delay MS  how long node.restart() keeps the module away (default 1000)\n"
    "  --firmware YEAR     behave as the firmware of 2015, 2017 or 2020 (see README.md)\n"
    "  --serial            the module's serial console on a pseudo-terminal instead of telnet\n"
    "                      (the first stdout line names it)\n"
    "  --serial-link PATH  also a symbolic link to the line at PATH\n";

// Accepts a decimal number that fills the whole text and lies within min and max, both included.
// "80" gives 80, while "80x" leaves end at the x and is refused.
std::optional<long> parseNumber(std::string_view text, long min, long max)
{
    // strtol would turn an empty text into 0 with end at the terminator, which would pass for a
    // valid number.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtol needs a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (*end != '\0' || value < min || value > max)
        return std::nullopt;
    return value;
}

void installSignals()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
}

int runSerial(SerialServer::Options options, int firmware, std::chrono::milliseconds restartDelay,
              const ModuleConfig& config, EventLog& log)
{
    // 0 means that no --firmware was given. SerialConsole would also take it as 2015, but run()
    // logs this field as it stands.
    options.firmware = firmware == 0 ? 2015 : firmware;
    options.restartDelay = restartDelay;
    SerialServer server(options, config, log);
    // The order matters: pointer, handlers, then the printed line, because whoever reads the line
    // may send SIGTERM right away.
    runningSerial = &server;
    installSignals();
    std::printf("modsim: serial line %s\n", server.name().c_str());
    // Stdout is fully buffered when it is a pipe, so without the flush a program waiting for the
    // name would wait on.
    std::fflush(stdout);
    server.run();
    runningSerial = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ModuleServer::Options options;
    std::string configPath;
    std::string logPath;
    bool serial = false;
    SerialServer::Options serialOptions;
    int firmware = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i past the value, so the loop does not take it for an option. The next argument is
        // used whatever it looks like, even with leading dashes.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string_view(argv[++i]);
        };
        auto fail = [&](const std::string& why) {
            std::cerr << "modsim: " << why << "\n" << Usage;
            return 2;
        };

        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        } else if (arg == "--negotiate") {
            options.negotiate = true;
        } else if (arg == "--port") {
            const auto v = value();
            // A missing value and a malformed one both end up empty and share one message.
            const auto port = v ? parseNumber(*v, 0, 65535) : std::nullopt;
            if (!port)
                return fail("--port needs a number from 0 to 65535");
            // The range check above makes this cast lossless.
            options.port = static_cast<std::uint16_t>(*port);
        } else if (arg == "--bind") {
            const auto v = value();
            if (!v)
                return fail("--bind needs an address");
            options.bindAddress = std::string(*v);
        } else if (arg == "--config") {
            const auto v = value();
            if (!v)
                return fail("--config needs a file");
            configPath = std::string(*v);
        } else if (arg == "--log") {
            const auto v = value();
            if (!v)
                return fail("--log needs a file or -");
            logPath = std::string(*v);
        } else if (arg == "--restart-delay") {
            const auto v = value();
            const auto ms = v ? parseNumber(*v, 0, 600000) : std::nullopt;
            if (!ms)
                return fail("--restart-delay needs milliseconds");
            // Kept in the telnet options for both kinds of server; runSerial() gets it as an
            // argument.
            options.restartDelay = std::chrono::milliseconds(*ms);
        } else if (arg == "--serial") {
            serial = true;
        } else if (arg == "--serial-link") {
            const auto v = value();
            if (!v)
                return fail("--serial-link needs a path");
            serialOptions.link = std::string(*v);
        } else if (arg == "--firmware") {
            const auto v = value();
            const auto year = v ? parseNumber(*v, 0, 9999) : std::nullopt;
            // 0 passes the range but is refused here, so it can stand for "not given" in firmware.
            if (!year || (*year != 2015 && *year != 2017 && *year != 2020))
                return fail("--firmware needs 2015, 2017 or 2020");
            firmware = static_cast<int>(*year);
        } else {
            return fail("unknown option " + std::string(arg));
        }
    }

    try {
        ModuleConfig config = configPath.empty() ? ModuleConfig{} : ModuleConfig::load(configPath);
        // The command line wins over the configuration's year; without the option that year stays.
        if (firmware != 0)
            config.firmware = firmware;
        EventLog log;
        if (!logPath.empty())
            log.open(logPath);
        // Checked after the loop because the two options may come in either order. Being thrown,
        // it ends with status 1 and no usage text.
        if (!serialOptions.link.empty() && !serial)
            throw std::invalid_argument("--serial-link needs --serial");
        if (serial)
            return runSerial(serialOptions, firmware, options.restartDelay, config, log);

        ModuleServer server(options, config, log);
        runningServer = &server;
        installSignals();
        // Announced only now, so that a SIGTERM sent on reading the line ends the program cleanly.
        std::printf("modsim: listening on %s:%u\n", server.bindAddress().c_str(), unsigned{server.port()});
        std::fflush(stdout);

        server.run();
        // Cleared before the server is destroyed, so a late signal does not reach a dead object.
        runningServer = nullptr;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "modsim: " << e.what() << "\n";
        return 1;
    }
}
