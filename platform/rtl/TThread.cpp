#include "TThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <pthread.h>

#include <thread>

struct TThread::HandOff {
    enum class State { Pending, Running, Done, Cancelled };
    std::function<void()> Method;
    State state = State::Pending;
    std::exception_ptr error;
};

#if defined(__SANITIZE_THREAD__)
#define KELVARA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVARA_TSAN 1
#endif
#endif

#ifdef KELVARA_TSAN
extern "C" void __tsan_acquire(void* Address);
extern "C" void __tsan_release(void* Address);
#endif

namespace {

// ThreadSanitizer cannot see a hand-over that goes through uninstrumented code (Qt's event
// queue); these tell it that Address was published by one thread and taken over by another.
// Nothing in other builds.
void AnnounceRelease([[maybe_unused]] void* Address)
{
#ifdef KELVARA_TSAN
    __tsan_release(Address);
#endif
}

void AnnounceAcquire([[maybe_unused]] void* Address)
{
#ifdef KELVARA_TSAN
    __tsan_acquire(Address);
#endif
}

// One posted hand-off. Qt deletes a posted event it will never deliver (its receiver or the
// application object goes away, or the queue is purged), so an event destroyed without having
// been delivered cancels its hand-off. Qt is not built with ThreadSanitizer, which cannot see
// the lock inside Qt's queue: the event says itself that posting publishes it and that the main
// thread receives it.
class HandOffEvent : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }

    explicit HandOffEvent(std::function<void(bool)> Finish) : QEvent(Kind()), finish_(std::move(Finish))
    {
        AnnounceRelease(this);
    }
    ~HandOffEvent() override
    {
        AnnounceAcquire(this);
        if (finish_) finish_(false);
    }
    void Deliver()
    {
        AnnounceAcquire(this);
        if (auto finish = std::exchange(finish_, nullptr)) finish(true);
    }

private:
    std::function<void(bool)> finish_;
};

// Lives on the main thread as a child of the application object and runs what is posted to it.
class HandOffReceiver : public QObject {
public:
    static constexpr const char* Name = "kelvara-hand-off";

    // Main thread.
    static QObject* Find()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return nullptr;
        if (QObject* found = app->findChild<QObject*>(Name, Qt::FindDirectChildrenOnly)) return found;
        auto* receiver = new HandOffReceiver(app); // owned by the application object
        receiver->setObjectName(Name);
        return receiver;
    }

protected:
    bool event(QEvent* Event) override
    {
        AnnounceAcquire(Event);
        if (Event->type() != HandOffEvent::Kind()) return QObject::event(Event);
        static_cast<HandOffEvent*>(Event)->Deliver();
        return true;
    }

private:
    using QObject::QObject;
};

} // namespace

bool TThread::IsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void TThread::CancelPendingHandOffs()
{
    if (QObject* receiver = HandOffReceiver::Find())
        QCoreApplication::removePostedEvents(receiver, HandOffEvent::Kind());
}

void TThread::Start()
{
    receiver_ = HandOffReceiver::Find();
    std::thread([self = shared_from_this()]() mutable {
        ::pthread_setname_np(::pthread_self(), self->ThreadName());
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
    if (receiver_ == nullptr || QCoreApplication::instance() == nullptr || QCoreApplication::closingDown())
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
    // Qt takes ownership of a posted event.
    QCoreApplication::postEvent(receiver_, new HandOffEvent([weakSelf, request](bool Deliver) {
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
    }));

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
