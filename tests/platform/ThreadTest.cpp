// The hand-off from a worker thread to the main thread's event loop.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "EventLoop.h"
#include "TThread.h"

using namespace std::chrono_literals;

namespace {

class LambdaThread : public TThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> Body) : body_(std::move(Body)) {}
    using TThread::Synchronize;

private:
    void Execute() override { body_(*this); }
    std::function<void(LambdaThread&)> body_;
};

std::weak_ptr<LambdaThread> StartThread(std::function<void(LambdaThread&)> Body)
{
    auto thread = std::make_shared<LambdaThread>(std::move(Body));
    thread->Start();
    return thread;
}

TEST(HandOff, RunsOnTheMainThreadInOrderAndWaits)
{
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
    ASSERT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return weak.expired(); })) << "thread did not release itself";
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(HandOff, ExceptionComesBackToTheThread)
{
    std::atomic<bool> caught{false};
    StartThread([&](LambdaThread& t) {
        try {
            t.Synchronize([] { throw Exception("from main"); });
        } catch (const Exception& e) {
            caught = e.Message == "from main";
        }
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return caught.load(); }));
}

TEST(HandOff, OnTheMainThreadRunsDirectly)
{
    LambdaThread t([](LambdaThread&) {});
    bool ran = false;
    t.Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(HandOff, WaitForRunsThePendingHandOff)
{
    std::atomic<bool> ran{false};
    auto weak = StartThread([&](LambdaThread& t) { t.Synchronize([&] { ran = true; }); });
    std::this_thread::sleep_for(20ms);
    auto thread = weak.lock();
    ASSERT_TRUE(thread);
    thread->WaitFor(); // no event loop runs here: WaitFor itself must serve the hand-off
    EXPECT_TRUE(ran);
}

TEST(HandOff, RefusedHandOffsFailAtOnce)
{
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
    ASSERT_TRUE(ProcessEventsUntil([&] { return cycles > 0; }));
    if (auto t = weak.lock()) {
        t->Terminate();
        t->WaitFor();
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return weak.expired(); }));
}

} // namespace
