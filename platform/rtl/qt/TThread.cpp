#include "TThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <pthread.h>

#include <memory>

#include "MainThread.h"
#include "MutexLock.h"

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

// The way into one receiver, shared with the routes of the threads that post to it: the receiver
// while it takes posts, and the lock a post holds. A thread may still be leaving Post when the
// application object deletes the receiver; it then holds only this, never the receiver's memory.
class HandOffGate {
public:
    explicit HandOffGate(QObject* Receiver) : receiver_(Receiver) {}

    // Any thread. Queues Event (Qt owns it from here) or, once the gate is shut, deletes it and
    // returns false.
    bool Post(std::unique_ptr<HandOffEvent> Event) EXCLUDES(mutex_)
    {
        MutexLock lock(mutex_);
        if (receiver_ == nullptr) return false;
        QCoreApplication::postEvent(receiver_, Event.release());
        return true;
    }

    // Main thread. Every post before this is queued; every one after it is refused.
    void Shut() EXCLUDES(mutex_)
    {
        MutexLock lock(mutex_);
        receiver_ = nullptr;
    }

private:
    Mutex mutex_;
    QObject* receiver_ GUARDED_BY(mutex_);
};

// Lives on the main thread as a child of the application object and runs what is posted to it.
// Once the message loop has ended it takes nothing more: what is queued is dropped (and so
// cancelled) and a later post is refused. A thread started after that (a test that runs the
// loop again) gets a fresh receiver.
class HandOffReceiver : public QObject {
public:
    static constexpr const char* Name = "kelvara-hand-off";

    // Main thread. The receiver of the current message loop, made when there is none.
    static HandOffReceiver* Find()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return nullptr;
        // only this class makes a child of this name
        if (auto* found = app->findChild<QObject*>(Name, Qt::FindDirectChildrenOnly))
            return static_cast<HandOffReceiver*>(found);
        auto* receiver = new HandOffReceiver(app); // owned by the application object
        receiver->setObjectName(Name);
        return receiver;
    }

    // Main thread, as the application object deletes its children: what was queued goes with the
    // receiver, and so is cancelled.
    ~HandOffReceiver() override { gate_->Shut(); }
    HandOffReceiver(const HandOffReceiver&) = delete;
    HandOffReceiver& operator=(const HandOffReceiver&) = delete;

    // Any thread: the way a thread started now posts to this receiver.
    std::shared_ptr<HandOffGate> Gate() const { return gate_; }

    // Main thread, once the message loop has ended.
    void Close()
    {
        gate_->Shut();
        setObjectName(QString()); // no longer found by threads started from now on
        // Every post before the close is in the queue now; dropping it cancels its hand-off.
        QCoreApplication::removePostedEvents(this, HandOffEvent::Kind());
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
    explicit HandOffReceiver(QObject* Parent) : QObject(Parent) {}

    const std::shared_ptr<HandOffGate> gate_ = std::make_shared<HandOffGate>(this);
};

} // namespace

struct TThread::HandOffRoute {
    std::shared_ptr<HandOffGate> gate;
};

bool TThread::IsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void TThread::CancelPendingHandOffs()
{
    AssertMainThread();
    if (HandOffReceiver* receiver = HandOffReceiver::Find()) receiver->Close();
}

std::shared_ptr<const TThread::HandOffRoute> TThread::CurrentRoute()
{
    HandOffReceiver* receiver = HandOffReceiver::Find();
    return std::make_shared<const HandOffRoute>(HandOffRoute{receiver != nullptr ? receiver->Gate() : nullptr});
}

void TThread::NameCurrentThread(const char* Name) { ::pthread_setname_np(::pthread_self(), Name); }

bool TThread::RouteOpen(const HandOffRoute* Route)
{
    return Route != nullptr && Route->gate != nullptr && QCoreApplication::instance() != nullptr &&
           !QCoreApplication::closingDown();
}

bool TThread::Post(const HandOffRoute* Route, HandOffDelivery Routine)
{
    return Route->gate->Post(std::make_unique<HandOffEvent>(std::move(Routine)));
}
