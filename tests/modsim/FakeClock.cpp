/*
 * Test time is a fixed start plus an atomic tick count that advance() changes.
 */
#include "FakeClock.h"

FakeClock::Clock::time_point FakeClock::now() const
{
    return start_ + Clock::duration(elapsed_.load());
}

void FakeClock::advance(Clock::duration by)
{
    elapsed_.fetch_add(by.count());
}

LuaConsole::Now FakeClock::reader() const
{
    return [this] { return now(); };
}
