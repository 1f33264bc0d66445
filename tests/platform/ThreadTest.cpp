// The hand-off from a worker thread to the main thread's event loop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "TThread.h"

using namespace std::chrono_literals;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Runs a given function as the thread's body and hands it the thread itself, so that a test can
// call Synchronize and Terminated from inside. The using-declaration makes Synchronize public for
// the tests.
class LambdaThread : public TThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> Body) : body_(std::move(Body)) {}
    using TThread::Synchronize;

private:
    void Execute() override { body_(*this); }
    std::function<void(LambdaThread&)> body_;
};

// A thread the system refuses to make, as when it is out of threads or memory.
class UnmakeableThread : public LambdaThread {
public:
    UnmakeableThread() : LambdaThread([](LambdaThread&) {}) {}

protected:
    // Throws in place of starting anything, so the empty body given to the constructor is never
    // run.
    void Launch(std::function<void()>) override
    {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

// The only shared pointer held here goes away on return, so the thread has to keep itself alive
// while it runs. The caller gets a weak pointer: its expiry shows that the thread has let go of
// itself, and lock() may give null if the body is already over.
std::weak_ptr<LambdaThread> StartThread(std::function<void(LambdaThread&)> Body)
{
    auto thread = std::make_shared<LambdaThread>(std::move(Body));
    thread->Start();
    return thread;
}

TEST(HandOff, RunsOnTheMainThreadInOrderAndWaits)
{
    // A plain vector is enough although two threads use it: the main thread appends while the
    // worker waits in Synchronize, and the worker reads the size only after that call has
    // returned.
    std::vector<int> order;
    std::atomic<bool> done{false};
    auto weak = StartThread([&](LambdaThread& t) {
        for (int i = 0; i < 50; ++i) {
            t.Synchronize([&, i] {
                EXPECT_TRUE(TThread::IsMainThread());
                order.push_back(i);
            });
            // the routine has run by the time Synchronize returns
            EXPECT_EQ(order.size(), size_t(i + 1));
        }
        done = true;
    });
    // The body refers to this function's locals, so the test must not go on to its end before the
    // worker is done with them.
    ASSERT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return weak.expired(); })) << "thread did not release itself";
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(HandOff, ExceptionComesBackToTheThread)
{
    std::atomic<bool> done{false};
    StartThread([&](LambdaThread& t) {
        // The routine throws on the main thread, and Synchronize has to raise the same exception,
        // text included, in the worker that called it.
        EXPECT_THAT([&] { t.Synchronize([] { throw Exception("from main"); }); },
                    ThrowsMessage<Exception>(StrEq("from main")));
        done = true;
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
}

TEST(HandOff, OnTheMainThreadRunsDirectly)
{
    // This thread is never started. The call comes from the main thread with no event loop
    // running, so a queued routine would have nobody to run it.
    LambdaThread t([](LambdaThread&) {});
    bool ran = false;
    t.Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(HandOff, WaitForRunsThePendingHandOff)
{
    std::atomic<bool> ran{false};
    auto weak = StartThread([&](LambdaThread& t) { t.Synchronize([&] { ran = true; }); });
    // Gives the worker time to reach Synchronize. With no loop to serve it, it stays blocked
    // there, which keeps the thread alive for the lock() below.
    std::this_thread::sleep_for(20ms);
    auto thread = weak.lock();
    ASSERT_TRUE(thread);
    thread->WaitFor(); // no event loop runs here: WaitFor itself must serve the hand-off
    EXPECT_TRUE(ran);
}

TEST(HandOff, RefusedHandOffsFailAtOnce)
{
    // The body asks twice: after the pause the first request is normally already waiting when the
    // refusal comes, and the second is made after it. Both must end in EThread, so the refusal
    // lasts beyond the pending hand-off.
    std::atomic<int> refusals{0};
    std::atomic<bool> ran{false};
    auto weak = StartThread([&](LambdaThread& t) {
        for (int i = 0; i < 2; ++i) {
            try {
                t.Synchronize([&] { ran = true; });
            } catch (const EThread&) {
                ++refusals;
            }
        }
    });
    std::this_thread::sleep_for(20ms);
    auto thread = weak.lock();
    ASSERT_TRUE(thread);
    thread->RefuseHandOffs();
    thread->WaitFor();
    EXPECT_EQ(refusals, 2);
    // Runs the event loop once more, so that a refused routine still left in the queue would show
    // itself by setting ran.
    ProcessEventsFor(20ms);
    EXPECT_FALSE(ran);
}

TEST(ThreadLifecycle, StopFlag)
{
    std::atomic<int> cycles{0};
    auto weak = StartThread([&](LambdaThread& t) {
        while (!t.Terminated()) {
            ++cycles;
            std::this_thread::sleep_for(1ms);
        }
    });
    // Waits for a first cycle, so that Terminate reaches a body already in its loop.
    ASSERT_TRUE(ProcessEventsUntil([&] { return cycles > 0; }));
    // The pointer is scoped to this block on purpose: held any longer, it would keep the weak
    // pointer below from expiring.
    if (auto t = weak.lock()) {
        t->Terminate();
        t->WaitFor();
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return weak.expired(); }));
}

TEST(ThreadLifecycle, ThreadTheSystemCannotMakeIsAThreadError)
{
    auto thread = std::make_shared<UnmakeableThread>();
    // Start has to turn the std::system_error from Launch into an EThread whose text is a fixed
    // prefix followed by the system's own message.
    EXPECT_THAT([&] { thread->Start(); },
                ThrowsMessage<EThread>(StrEq("Thread creation error: Resource temporarily unavailable")));
}

// Once the message loop has ended, a hand-off that a thread started before asks for fails at
// once; a thread started afterwards hands off as usual.
TEST(HandOff, AfterTheLoopHasEndedFailsAtOnce)
{
    // Holds the worker back, so that it is started before the cancellation but asks for its
    // hand-off only afterwards.
    std::atomic<bool> loopEnded{false};
    std::atomic<bool> refused{false};
    auto weak = StartThread([&](LambdaThread& t) {
        while (!loopEnded) std::this_thread::sleep_for(1ms);
        try {
            t.Synchronize([] {});
        } catch (const EThread&) {
            refused = true;
        }
    });
    TThread::CancelPendingHandOffs();
    loopEnded = true;
    // no event loop runs here: only an immediate refusal ends the thread
    for (int i = 0; i < 5000 && !weak.expired(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(refused);
    // If the thread is still there, it must end before the flags it refers to go out of scope.
    if (auto thread = weak.lock()) thread->WaitFor();

    std::atomic<bool> ran{false};
    StartThread([&](LambdaThread& t) { t.Synchronize([&] { ran = true; }); });
    EXPECT_TRUE(ProcessEventsUntil([&] { return ran.load(); }));
}

} // namespace
