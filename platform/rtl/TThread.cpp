#include "TThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <thread>

struct TThread::HandOff {
    enum class State { Pending, Running, Done, Cancelled };
    std::function<void()> Method;
    State state = State::Pending;
    std::exception_ptr error;
};

namespace {

// Travels inside the queued call. Qt deletes queued calls it will never deliver (the application
// object goes away), so a ticket destroyed without having run cancels its hand-off.
class Ticket {
public:
    explicit Ticket(std::function<void(bool)> Finish) : finish_(std::move(Finish)) {}
    Ticket(Ticket&& Other) noexcept : finish_(std::exchange(Other.finish_, nullptr)) {}
    Ticket(const Ticket&) = delete;
    ~Ticket()
    {
        if (finish_) finish_(false);
    }
    void Run()
    {
        if (auto finish = std::exchange(finish_, nullptr)) finish(true);
    }

private:
    std::function<void(bool)> finish_;
};

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* Address);
extern "C" void __tsan_release(void* Address);
#else
inline void __tsan_acquire(void*) {}
inline void __tsan_release(void*) {}
#endif

// The queued call itself. Qt's event queue is not built with ThreadSanitizer, which so cannot see
// that the call was handed to the main thread under Qt's own lock: the carrier says so itself.
class QueuedTicket {
public:
    explicit QueuedTicket(std::shared_ptr<Ticket> T) : ticket_(std::move(T)) { __tsan_release(this); }
    QueuedTicket(QueuedTicket&& Other) noexcept : ticket_(std::move(Other.ticket_)) { __tsan_release(this); }
    QueuedTicket(const QueuedTicket& Other) : ticket_(Other.ticket_) { __tsan_release(this); }
    ~QueuedTicket() { __tsan_acquire(this); }
    void operator()()
    {
        __tsan_acquire(this);
        ticket_->Run();
    }

private:
    std::shared_ptr<Ticket> ticket_;
};

} // namespace

bool TThread::IsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void TThread::Start()
{
    std::thread([self = shared_from_this()]() mutable {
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
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown())
        throw EThread("The main thread's message loop has ended");

    auto request = std::make_shared<HandOff>();
    request->Method = Method;
    {
        std::lock_guard lock(mutex_);
        if (refused_) throw EThread("Hand-off refused");
        pending_ = request;
    }
    changed_.notify_all();
    std::weak_ptr<TThread> weakSelf = weak_from_this();
    Ticket ticket([weakSelf, request](bool Deliver) {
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
    QMetaObject::invokeMethod(app, QueuedTicket(std::make_shared<Ticket>(std::move(ticket))), Qt::QueuedConnection);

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
