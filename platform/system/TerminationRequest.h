#pragma once
// A request from outside (SIGTERM, SIGINT, SIGHUP: the session ending, Ctrl+C in the terminal
// that started the program) to end the program the orderly way: close the window, save the
// settings, exit with 0. A signal handler can only write to a descriptor, so the request is a
// pipe that the main loop and blocking calls watch. Process-wide by nature, like the signals.

#include <chrono>

class TerminationRequest {
public:
    // Main thread, once: routes the three signals here. Returns the pipe's read end.
    static int Install();
    // Any thread: the pipe's read end, readable once a request came; -1 before Install.
    static int Fd();
    // Any thread.
    static bool Requested();
    // Any thread: waits until a request has come, for at most Timeout (not at all when one came
    // already); whether one has.
    static bool WaitFor(std::chrono::milliseconds Timeout);
};
