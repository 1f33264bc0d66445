/*
 * Runs a body on its own thread and lets it borrow the main thread for single calls. Synchronize
 * posts a request and sleeps; the main thread runs it from its event loop or from WaitFor,
 * whichever claims it first, and an exception travels back inside the request. One mutex guards
 * the request states, and the condition variable announces their changes. Start must come first,
 * because it sets the route that Synchronize posts along.
 */
#include "TThread.h"

#include <system_error>
#include <thread>

#include "MainThread.h"
#include "MutexLock.h"

// Goes from Pending to Running to Done, or from Pending straight to Cancelled; Done and Cancelled
// are final.
struct TThread::HandOff {
    enum class State { Pending, Running, Done, Cancelled };
    std::function<void()> Method;
    State state = State::Pending;
    std::exception_ptr error;
};

void TThread::Launch(std::function<void()> Body) { std::thread(std::move(Body)).detach(); }

void TThread::Start()
{
    AssertMainThread();
    route_ = CurrentRoute();
    try {
        // The captured reference keeps the object alive while the detached thread runs, so a
        // shared_ptr must already own the object.
        Launch([self = shared_from_this()]() mutable {
            NameCurrentThread(self->ThreadName());
            self->Execute();
            self->Finish();
            // self-release: the last reference may be this one
            self.reset();
        });
    } catch (const std::system_error& e) {
        throw EThread("Thread creation error: " + e.code().message());
    }
}

void TThread::Finish()
{
    {
        MutexLock lock(mutex_);
        finished_ = true;
    }
    changed_.NotifyAll();
}

void TThread::RunHandOff(const std::shared_ptr<HandOff>& Request)
{
    {
        MutexLock lock(mutex_);
        // The same request can arrive from both the queue and WaitFor; the second arrival finds it
        // no longer Pending and leaves.
        if (Request->state != HandOff::State::Pending) return;
        Request->state = HandOff::State::Running;
    }
    std::exception_ptr error;
    try {
        Request->Method();
    } catch (...) {
        error = std::current_exception();
    }
    {
        MutexLock lock(mutex_);
        Request->error = error;
        Request->state = HandOff::State::Done;
    }
    changed_.NotifyAll();
}

void TThread::CancelHandOff(const std::shared_ptr<HandOff>& Request)
{
    {
        MutexLock lock(mutex_);
        if (Request->state == HandOff::State::Pending) Request->state = HandOff::State::Cancelled;
    }
    changed_.NotifyAll();
}

void TThread::Synchronize(const std::function<void()>& Method)
{
    if (IsMainThread()) {
        Method();
        return;
    }
    if (!RouteOpen(route_.get())) throw EThread("The main thread's message loop has ended");

    auto request = std::make_shared<HandOff>();
    request->Method = Method;
    {
        MutexLock lock(mutex_);
        // Tested under the same lock that publishes the request, so a concurrent RefuseHandOffs
        // either stops it here or finds it pending.
        if (refused_) throw EThread("Hand-off refused");
        pending_ = request;
    }
    changed_.NotifyAll();
    // Weak, so that a delivery left in the queue does not keep a finished thread's object alive.
    std::weak_ptr<TThread> weakSelf = weak_from_this();
    const bool posted = Post(route_.get(), [weakSelf, request](bool Deliver) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (Deliver)
            self->RunHandOff(request);
        else
            self->CancelHandOff(request);
    });
    if (!posted) {
        MutexLock lock(mutex_);
        pending_.reset();
        throw EThread("The main thread's message loop has ended");
    }

    MutexLock lock(mutex_);
    while (request->state != HandOff::State::Done && request->state != HandOff::State::Cancelled) changed_.Wait(mutex_);
    pending_.reset();
    if (request->state == HandOff::State::Cancelled) throw EThread("Hand-off refused");
    if (request->error) std::rethrow_exception(request->error);
}

void TThread::WaitFor()
{
    AssertMainThread();
    MutexLock lock(mutex_);
    for (;;) {
        while (!finished_ && !(pending_ && pending_->state == HandOff::State::Pending)) changed_.Wait(mutex_);
        if (finished_) return;
        auto request = pending_;
        // RunHandOff takes the mutex itself, so it must be free here.
        mutex_.Unlock();
        RunHandOff(request);
        mutex_.Lock();
    }
}

void TThread::RefuseHandOffs()
{
    AssertMainThread();
    {
        MutexLock lock(mutex_);
        refused_ = true;
        if (pending_ && pending_->state == HandOff::State::Pending) pending_->state = HandOff::State::Cancelled;
    }
    changed_.NotifyAll();
}
