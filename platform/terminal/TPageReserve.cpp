/*
 * Makes one block of memory ahead of its use, on a second thread. Prepare sets asked_ and wakes
 * Run, which fills ready_ and clears asked_; Take moves the block out. The mutex guards these
 * hand-overs.
 */
#include "TPageReserve.h"

#include <cassert>
#include <new>
#include <system_error>
#include <utility>

#include "MutexLock.h"

TPageReserve::TPageReserve(size_t BlockBytes) : blockBytes_(BlockBytes) {}

TPageReserve::~TPageReserve()
{
    AssertOwner();
    if (!thread_.joinable()) return;
    {
        MutexLock lock(mutex_);
        stop_ = true;
    }
    changed_.NotifyAll();
    thread_.join();
}

void TPageReserve::AssertOwner() const { assert(std::this_thread::get_id() == owner_); }

void TPageReserve::Prepare()
{
    AssertOwner();
    {
        MutexLock lock(mutex_);
        if (ready_ || asked_) return;
        asked_ = true;
    }
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            MutexLock lock(mutex_);
            // Withdrawn, or later calls of Prepare would return early and not try the thread
            // again.
            asked_ = false;
            return;
        }
    }
    changed_.NotifyAll();
}

TPageBlock TPageReserve::Take()
{
    AssertOwner();
    MutexLock lock(mutex_);
    return std::move(ready_);
}

void TPageReserve::Run()
{
    MutexLock lock(mutex_);
    for (;;) {
        while (!stop_ && !asked_) changed_.Wait(mutex_);
        if (stop_) return;
        // Unlocked while the pages are made, so Prepare and Take do not wait for that work.
        mutex_.Unlock();
        TPageBlock block;
        try {
            block = AllocatePages(blockBytes_);
            PopulatePages(block.get(), blockBytes_);
        } catch (const std::bad_alloc&) {
            // The owner allocates for itself, and finds out then.
        }
        mutex_.Lock();
        // Empty after a failed allocation; asked_ is cleared then too, so Prepare can ask again.
        ready_ = std::move(block);
        asked_ = false;
    }
}
