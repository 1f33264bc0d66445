#pragma once
// A name lookup that a request to end the program can leave behind. The system's resolver has no
// limit we can set (a DNS server that never answers holds it for many seconds), so the lookup runs
// on a thread of its own; the waiting thread stops waiting on a termination request, and the
// lookup, left to finish by itself, has its answer dropped.

#include <cstdint>
#include <functional>
#include <string>

class TIdNameLookup {
public:
    // Blocking: the first IPv4 address of a name (network byte order); raises EIdSocketError.
    using Routine = std::function<uint32_t(const std::string& Name)>;

    // Any thread. Runs LookUp(Name) on a thread of its own and waits for its answer, which it
    // returns or raises. A termination request ends the wait at once with EIdSocketError 10004
    // "Interrupted function call.". Where no thread can be made, LookUp runs on the calling thread.
    static uint32_t Run(const std::string& Name, const Routine& LookUp);

private:
    struct Answer;

    // The backend's part, any thread. A signal that one thread raises and another waits on, or -1
    // when none can be made.
    static intptr_t OpenSignal();
    static void RaiseSignal(intptr_t Signal);
    static void CloseSignal(intptr_t Signal);
    // Waits until Signal has been raised (true) or a termination request has come (false).
    static bool WaitForSignal(intptr_t Signal);
};
