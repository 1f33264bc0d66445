#pragma once
// Windows has no descriptor for a termination request (TerminationRequest::Fd() stays -1): the
// request is a manual-reset event object that waits can include.

// Any thread: the event, signalled once a request came; nullptr before TerminationRequest::Install.
void* TerminationEvent();

// Any thread: a request that reached the program as a window message (log-off, shut-down),
// recorded the same way as the console's Ctrl+C and close.
void RequestTermination();
