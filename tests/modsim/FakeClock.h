#pragma once

#include "LuaConsole.h"

#include <atomic>
#include <chrono>

// A clock for the simulator that moves only when the test moves it, so that timed behaviour is
// checked at exact instants. Any thread may read it while the test thread advances it.
class FakeClock {
public:
    using Clock = std::chrono::steady_clock;

    Clock::time_point now() const;
    void advance(Clock::duration by);
    // For ModuleServer::Options::now and LuaConsole; the clock must outlive its users.
    LuaConsole::Now reader() const;

private:
    const Clock::time_point start_ = Clock::now();
    std::atomic<Clock::rep> elapsed_{0};
};
