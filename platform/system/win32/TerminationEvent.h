#pragma once
// Windows has no descriptor for a termination request (TerminationRequest::Fd() stays -1): the
// request is a manual-reset event object that waits can include, and the application is told of
// it by a notice that the raising thread calls, so that no thread has to wait on the event.

// Any thread: the event, signalled once a request came; nullptr before TerminationRequest::Install.
void* TerminationEvent();

// Any thread: a request that reached the program as a window message (log-off, shut-down),
// recorded the same way as the console's Ctrl+C and close.
void RequestTermination();

// Runs on the thread that raised the request (the console's handler thread, RequestTermination's
// caller), after the event has been signalled; it must return promptly.
using TerminationNotice = void (*)(void* Context);

// Main thread, one notice at a time: Notice(Context) is called once, for the first request from now
// on; at once, on this thread, when a request came already.
void SetTerminationNotice(TerminationNotice Notice, void* Context);

// Main thread: the notice is not called from now on. Returns once a call of it already under way on
// another thread has returned.
void ClearTerminationNotice();
