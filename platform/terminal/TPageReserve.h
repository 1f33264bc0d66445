#pragma once
// Fresh memory made ready ahead of its use, on a thread of its own: a block at a time, allocated
// and backed by the system (PopulatePages) before the owner takes it. The first write of a fresh
// page costs a fault and a cleared page, on some machines (virtual ones above all) as much as
// the rest of a received block's way to the screen; done here, it is done beside the owner's work
// instead of inside it. At most one block is ready or under way at a time.
// The thread starts with the first Prepare and ends with the reserve. The owner's thread is the one
// that made the reserve.

#include <cstddef>
#include <thread>

#include "CondVar.h"
#include "Mutex.h"
#include "PageMemory.h"

class TPageReserve {
public:
    // Blocks of BlockBytes bytes, as AllocatePages gives them.
    explicit TPageReserve(size_t BlockBytes);
    // Owner's thread. Stops the thread, after the block it is making, if any.
    ~TPageReserve();
    TPageReserve(const TPageReserve&) = delete;
    TPageReserve& operator=(const TPageReserve&) = delete;

    // Owner's thread. Has a block made ready, unless one is ready or under way already. Where no
    // thread can be started, nothing is made ready and Take keeps finding none.
    void Prepare() EXCLUDES(mutex_);
    // Owner's thread. The block made ready, or an empty one when none is ready (yet).
    TPageBlock Take() EXCLUDES(mutex_);

private:
    // The reserve's thread.
    void Run() EXCLUDES(mutex_);

    // Debug builds stop when an owner's method comes from another thread.
    void AssertOwner() const;

    const size_t blockBytes_;
    const std::thread::id owner_ = std::this_thread::get_id();
    Mutex mutex_;
    CondVar changed_; // asked for a block, or to stop
    bool asked_ GUARDED_BY(mutex_) = false;
    bool stop_ GUARDED_BY(mutex_) = false;
    TPageBlock ready_ GUARDED_BY(mutex_);
    std::thread thread_; // owner's thread only
};
