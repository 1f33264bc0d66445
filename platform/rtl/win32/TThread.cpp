#include "TThread.h"

#include <windows.h>

#include <string>
#include <thread>

#include "HandOffWindow.h"

struct TThread::HandOff {
    enum class State { Pending, Running, Done, Cancelled };
    std::function<void()> Method;
    State state = State::Pending;
    std::exception_ptr error;
};

namespace {

// The name a debugger shows; a system without SetThreadDescription just goes without.
void NameCurrentThread(const char* Name)
{
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto set = kernel ? reinterpret_cast<SetDescription>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                      : nullptr;
    if (set == nullptr) return;
    const std::string narrow(Name);
    const std::wstring wide(narrow.begin(), narrow.end());
    set(GetCurrentThread(), wide.c_str());
}

} // namespace

bool TThread::IsMainThread() { return HandOffWindow::IsMainThread(); }

void TThread::CancelPendingHandOffs() { HandOffWindow::Shut(); }

void TThread::Start()
{
    std::thread([self = shared_from_this()]() mutable {
        NameCurrentThread(self->ThreadName());
        self->Execute();
        {
            std::lock_guard lock(self->mutex_);
            self->finished_ = true;
        }
        self->changed_.notify_all();
        // self-release: the last reference may be this one
        self.reset();
    }).detach();
}

void TThread::RunHandOff(const std::shared_ptr<HandOff>& Request)
{
    {
        std::lock_guard lock(mutex_);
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
        std::lock_guard lock(mutex_);
        Request->error = error;
        Request->state = HandOff::State::Done;
    }
    changed_.notify_all();
}

void TThread::Synchronize(const std::function<void()>& Method)
{
    if (IsMainThread()) {
        Method();
        return;
    }
    auto request = std::make_shared<HandOff>();
    request->Method = Method;
    {
        std::lock_guard lock(mutex_);
        if (refused_) throw EThread("Hand-off refused");
        pending_ = request;
    }
    changed_.notify_all();
    std::weak_ptr<TThread> weakSelf = weak_from_this();
    const bool posted = HandOffWindow::Post([weakSelf, request](bool Deliver) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (Deliver) {
            self->RunHandOff(request);
            return;
        }
        {
            std::lock_guard lock(self->mutex_);
            if (request->state == HandOff::State::Pending) request->state = HandOff::State::Cancelled;
        }
        self->changed_.notify_all();
    });
    if (!posted) {
        std::lock_guard lock(mutex_);
        pending_.reset();
        throw EThread("The main thread's message loop has ended");
    }

    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return request->state == HandOff::State::Done || request->state == HandOff::State::Cancelled;
    });
    pending_.reset();
    if (request->state == HandOff::State::Cancelled) throw EThread("Hand-off refused");
    if (request->error) std::rethrow_exception(request->error);
}

void TThread::WaitFor()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return finished_ || (pending_ && pending_->state == HandOff::State::Pending);
        });
        if (finished_) return;
        auto request = pending_;
        lock.unlock();
        RunHandOff(request);
        lock.lock();
    }
}

void TThread::RefuseHandOffs()
{
    {
        std::lock_guard lock(mutex_);
        refused_ = true;
        if (pending_ && pending_->state == HandOff::State::Pending) pending_->state = HandOff::State::Cancelled;
    }
    changed_.notify_all();
}
