#pragma once
// A thread of the class library: a stop flag, self-release when Execute returns, and a
// synchronous hand-off to the main thread that runs on the main thread's event loop.

#include <atomic>
#include <functional>
#include <memory>

#include "CondVar.h"
#include "Exception.h"
#include "Mutex.h"

class TThread : public std::enable_shared_from_this<TThread> {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread() = default;

    // Main thread. Starts Execute on a new thread. The thread holds a reference to itself until
    // Execute has returned and then drops it: whoever else wants to reach it keeps a weak_ptr.
    // Raises EThread "Thread creation error: <reason>" when the system cannot make the thread.
    void Start();

    // Any thread. Sets the stop flag and returns at once.
    void Terminate() { terminated_.store(true, std::memory_order_release); }
    // Any thread.
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    // Main thread. Waits until Execute has returned. Hand-offs this thread asks for meanwhile are
    // run here, so a thread blocked in Synchronize still gets to its end.
    void WaitFor() EXCLUDES(mutex_);

    // Main thread. Makes the pending hand-off and every later one fail at once with EThread
    // instead of running: used when the state the routines would touch is going away.
    void RefuseHandOffs() EXCLUDES(mutex_);

    // Own thread only. Runs Method on the main thread and blocks until it has run; routines run
    // one at a time, in the order asked. An exception from Method is raised again here. Called on
    // the main thread, Method runs directly. Fails at once with EThread when there is no main
    // event loop to run it (no application object, or its message loop has ended).
    void Synchronize(const std::function<void()>& Method) EXCLUDES(mutex_);

    // Any thread: whether the calling thread is the application's main thread.
    static bool IsMainThread();

    // Main thread, once its message loop has ended: every hand-off still waiting to run, and
    // every one a thread started before asks for later, fails at once with EThread instead of
    // waiting for a loop that will not come back.
    static void CancelPendingHandOffs();

protected:
    // Own thread: the body of the thread.
    virtual void Execute() = 0;
    // Any thread: the name the system shows for the thread (at most 15 characters).
    virtual const char* ThreadName() const { return "worker"; }
    // Main thread, from Start: runs Body on a new system thread. Raises std::system_error when
    // the system cannot make one.
    virtual void Launch(std::function<void()> Body);

private:
    struct HandOff;
    // Where a thread's hand-offs go, each backend's own: what the main thread's loop was when the
    // thread started.
    struct HandOffRoute;
    // Runs on the main thread with true, or with false when it never will.
    using HandOffDelivery = std::function<void(bool Deliver)>;

    void RunHandOff(const std::shared_ptr<HandOff>& Request) EXCLUDES(mutex_);
    void CancelHandOff(const std::shared_ptr<HandOff>& Request) EXCLUDES(mutex_);
    void Finish() EXCLUDES(mutex_);

    // The backend's part. Main thread, from Start: the route for a thread starting now.
    static std::shared_ptr<const HandOffRoute> CurrentRoute();
    // Own thread, first thing: names the calling thread for the system's tools.
    static void NameCurrentThread(const char* Name);
    // Own thread: whether Route may still take hand-offs; checked before anything is asked.
    static bool RouteOpen(const HandOffRoute* Route);
    // Own thread: queues Routine for the main thread's loop along Route. False, with Routine left
    // uncalled, when that loop has ended.
    static bool Post(const HandOffRoute* Route, HandOffDelivery Routine);

    std::atomic<bool> terminated_{false};
    // Set by Start on the main thread before the thread runs.
    std::shared_ptr<const HandOffRoute> route_;
    // Guards the thread's end and its hand-off, the state of each HandOff included.
    Mutex mutex_;
    CondVar changed_;
    bool finished_ GUARDED_BY(mutex_) = false;
    bool refused_ GUARDED_BY(mutex_) = false;
    std::shared_ptr<HandOff> pending_ GUARDED_BY(mutex_);
};
