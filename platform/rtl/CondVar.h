#pragma once
// A condition variable over a Mutex. Waiting needs the mutex held, as the analysis checks; a
// wait may end without a notification, so callers wait in a loop on their condition.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Mutex.h"

class CondVar {
public:
    using Clock = std::chrono::steady_clock;

    // Any thread, with M held. Releases M while waiting and holds it again on return.
    void Wait(Mutex& M) REQUIRES(M)
    {
        std::unique_lock<std::mutex> lock(M.mutex_, std::adopt_lock);
        changed_.wait(lock);
        lock.release();
    }

    // Any thread, with M held. As Wait, but returns false once Deadline has passed.
    bool WaitUntil(Mutex& M, Clock::time_point Deadline) REQUIRES(M)
    {
        std::unique_lock<std::mutex> lock(M.mutex_, std::adopt_lock);
        const bool notified = changed_.wait_until(lock, Deadline) == std::cv_status::no_timeout;
        lock.release();
        return notified;
    }

    // Any thread.
    void NotifyAll() { changed_.notify_all(); }

private:
    std::condition_variable changed_;
};
