/*
 * Waits by alternating between a condition and short runs of the Qt event loop, so queued work can
 * make the condition true.
 */
#include "EventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

bool ProcessEventsUntil(const std::function<bool()>& Ready, std::chrono::milliseconds Timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Ready()) {
        // Asked once more, because the condition may have come true since the check above.
        if (std::chrono::steady_clock::now() >= deadline) return Ready();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ProcessEventsFor(std::chrono::milliseconds Duration)
{
    ProcessEventsUntil([] { return false; }, Duration);
}

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

void PostToLoop(std::function<void()> Routine) { QTimer::singleShot(0, std::move(Routine)); }
