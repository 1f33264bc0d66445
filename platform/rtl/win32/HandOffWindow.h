#pragma once
// The main thread's hidden message-only window. A hand-off posted to it runs in whatever message
// loop the main thread is in (also a message box's), one at a time and in the order posted. Its
// existence is what makes a thread the main thread: the application object makes one, and so do
// test programs that need the hand-off without a window.

#include <functional>

class HandOffWindow {
public:
    // Runs with true on the main thread, or with false when it will never run there.
    using Delivery = std::function<void(bool Deliver)>;

    // Main thread, at most one at a time: the calling thread becomes the main thread.
    HandOffWindow();
    // Main thread. Cancels what is still queued.
    ~HandOffWindow();
    HandOffWindow(const HandOffWindow&) = delete;
    HandOffWindow& operator=(const HandOffWindow&) = delete;

    // Any thread. Queues Routine for the main thread on behalf of a thread started in generation
    // StartedIn. False, with Routine left uncalled, when there is no hand-off window or a message
    // loop has ended since that thread started.
    static bool Post(Delivery Routine, unsigned StartedIn);

    // Any thread. Whether the caller is the thread that made the hand-off window.
    static bool IsMainThread();
    // Any thread. Whether a hand-off window exists.
    static bool Exists();

    // Main thread, once its message loop has ended: what is queued runs with false, and every
    // later Post for a thread started before fails; threads started afterwards hand off as usual.
    static void Shut();
    // Any thread. The number of message loops ended so far, for a thread's start to remember.
    static unsigned Generation();
};
