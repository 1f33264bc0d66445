#pragma once
// Holds a Mutex from construction to the end of the scope.

#include "Mutex.h"

class SCOPED_CAPABILITY MutexLock {
public:
    // Any thread.
    explicit MutexLock(Mutex& M) ACQUIRE(M) : mutex_(M) { mutex_.Lock(); }
    ~MutexLock() RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};
