#pragma once
// Waiting in tests without blocking the main thread's event loop: receive threads hand their
// text over through it.

#include <chrono>
#include <functional>

// Main thread. Runs the event loop until Ready() holds or Timeout passes; returns Ready(). The
// default only bounds a failure: on two processors shared with other work a condition that holds
// within milliseconds on an idle machine may take seconds.
bool ProcessEventsUntil(const std::function<bool()>& Ready,
                        std::chrono::milliseconds Timeout = std::chrono::seconds(30));

// Main thread. Runs the event loop for a while (to let things that should not happen show up).
void ProcessEventsFor(std::chrono::milliseconds Duration);

// Main thread. Runs what is queued now and returns.
void ProcessPendingEvents();

// Main thread. Queues Routine to run from the event loop, as a click would come.
void PostToLoop(std::function<void()> Routine);
