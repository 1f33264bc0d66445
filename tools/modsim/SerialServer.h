#pragma once

#include "EventLog.h"
#include "LuaConsole.h"
#include "ModuleState.h"
#include "SerialConsole.h"
#include "UniqueFd.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

// The module's serial side: a pseudo-terminal pair whose other end a program opens as it would
// open /dev/ttyUSB0, its input fed to the SerialConsole, the console's echo, answers and
// prompts written back. Single-threaded, driven by poll(); run() returns after stop().
class SerialServer {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        int firmware = 2015;
        // Where a symbolic link to the line is made (and removed again); empty: none.
        std::string link;
        std::chrono::milliseconds restartDelay{1000};
    };

    // Time between the end of the chunk that called node.restart() and the module going down.
    static constexpr std::chrono::milliseconds CloseDelay{100};
    // Output beyond this, while nobody reads the line, is lost.
    static constexpr std::size_t MaxPendingOutput = 4u << 20;

    // Opens the pair, so name() is known before run(). Throws std::system_error.
    SerialServer(Options options, ModuleConfig config, EventLog& log);
    ~SerialServer();
    SerialServer(const SerialServer&) = delete;
    SerialServer& operator=(const SerialServer&) = delete;

    // The line's name, /dev/pts/N.
    const std::string& name() const { return name_; }
    const ModuleState& module() const { return module_; }

    void run();
    // Safe to call from a signal handler or another thread.
    void stop() noexcept;

private:
    void readLine(Clock::time_point now);
    void flushOutput();
    void enqueueOutput(std::string_view text);
    void handleDeadlines(Clock::time_point now);
    int pollTimeout(Clock::time_point now) const;

    Options options_;
    EventLog& log_;
    ModuleState module_;
    SerialConsole serial_;
    LuaConsole console_;
    UniqueFd master_;
    // Held open so that the master end never reads as hung up while no program has the line.
    UniqueFd slave_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::string name_;
    std::atomic<bool> stopRequested_{false};
    std::string out_;
    // While the module restarts: when it goes down, and when it is back.
    std::optional<Clock::time_point> downAt_;
    std::optional<Clock::time_point> bootAt_;
};
