/*
 * Runs the calling thread's Windows messages while a test waits for a condition. The waits must
 * run on the thread that owns the windows concerned, as a queue belongs to its thread.
 */
#include "EventLoop.h"

#include <windows.h>

#include "HandOffWindow.h"

namespace {

void DispatchQueued()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

bool ProcessEventsUntil(const std::function<bool()>& Ready, std::chrono::milliseconds Timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Ready()) {
        // Asks once more, in case the condition came true just before the deadline.
        if (std::chrono::steady_clock::now() >= deadline) return Ready();
        DispatchQueued();
        // Sleeps until a message arrives, but 1 ms at most, so a condition set by another thread
        // without a message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

void ProcessEventsFor(std::chrono::milliseconds Duration)
{
    ProcessEventsUntil([] { return false; }, Duration);
}

void ProcessPendingEvents() { DispatchQueued(); }

void PostToLoop(std::function<void()> Routine)
{
    HandOffWindow::Post(
        [Routine = std::move(Routine)](bool Deliver) {
            // When Deliver is false the routine is dropped without running.
            if (Deliver) Routine();
        },
        HandOffWindow::Generation());
}
