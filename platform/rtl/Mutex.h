#pragma once
// A mutex the thread-safety analysis knows: members marked GUARDED_BY(it) may only be touched
// while it is held. Hold it with MutexLock; wait on it with CondVar.

#include <mutex>

#include "ThreadAnnotations.h"

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Any thread.
    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }

private:
    friend class CondVar;
    std::mutex mutex_;
};
