#pragma once

#include "EventLog.h"
#include "LuaConsole.h"
#include "ModuleState.h"
#include "TelnetFilter.h"
#include "UniqueFd.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The module's telnet side: one client at a time on a TCP port, its input
// fed to the LuaConsole, the console's answers sent back. Single-threaded,
// driven by poll(); run() returns after stop().
class ModuleServer {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::string bindAddress = "127.0.0.1";
        std::uint16_t port = 2323; // 0 picks a free port
        bool negotiate = false;
        std::chrono::milliseconds restartDelay{1000};
        // Where the server and its Lua console read the time. A test that moves its own clock
        // calls wake() afterwards, so that run() looks at the deadlines again.
        LuaConsole::Now now = &Clock::now;
    };

    // Time between the end of the chunk that called node.restart() and the connection dropping.
    static constexpr std::chrono::milliseconds CloseDelay{100};
    // A client that stops reading loses output beyond this.
    static constexpr std::size_t MaxPendingOutput = 4u << 20;

    // Binds and listens right away, so port() is known before run().
    // Throws std::system_error or std::invalid_argument.
    ModuleServer(Options options, ModuleConfig config, EventLog& log);
    ModuleServer(const ModuleServer&) = delete;
    ModuleServer& operator=(const ModuleServer&) = delete;

    std::uint16_t port() const { return options_.port; }
    const std::string& bindAddress() const { return options_.bindAddress; }
    const ModuleState& module() const { return module_; }

    void run();
    // Safe to call from a signal handler or another thread.
    void stop() noexcept;
    // Any thread: run() checks its deadlines against the clock at once.
    void wake() noexcept;

private:
    enum class Phase { Running, Closing, Restarting };

    void openListener();
    void acceptClient();
    void readClient(Clock::time_point now);
    void flushOutput();
    void closeClient(std::string_view reason);
    void resetClient(std::string_view reason);
    void handleTelnet(const TelnetFilter::Event& event);
    void feedLines(std::string_view data);
    void enqueueOutput(std::string_view text);
    void checkRestart(Clock::time_point now);
    void shutDownForRestart(Clock::time_point now);
    void handleDeadlines(Clock::time_point now);
    std::optional<Clock::time_point> idleDeadline() const;
    int pollTimeout(Clock::time_point now) const;

    Options options_;
    EventLog& log_;
    ModuleState module_;
    LuaConsole console_;
    TelnetFilter telnet_;
    UniqueFd listener_;
    // The listener shut down while the module boots, holding its port until the next one opens.
    UniqueFd bootingListener_;
    UniqueFd client_;
    UniqueFd wakeRead_;
    UniqueFd wakeWrite_;
    std::atomic<bool> stopRequested_{false};
    Phase phase_ = Phase::Running;
    Clock::time_point closeAt_{};
    Clock::time_point reopenAt_{};
    // Last byte received from or sent to the client.
    Clock::time_point lastActivity_{};
    std::string out_;
    bool outputDropped_ = false;
    bool terminalTypeRequested_ = false;
    // A telnet text not yet ended, on firmware that waits for the line end.
    std::string telnetLine_;
};
