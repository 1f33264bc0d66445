/*
 * Turns SIGTERM, SIGINT and SIGHUP into a flag and a byte in a pipe. Install makes the pipe before
 * it sets the handlers; the handler sets the flag before it writes, so a thread woken by the pipe
 * finds Requested true. Nothing here reads the byte back, so the read end stays readable for later
 * waits.
 */
#include "TerminationRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): sigaction is POSIX, <csignal> does not promise it
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace {

// Written only by Install and the signal handler.
std::atomic<int> readEnd{-1};
std::atomic<int> writeEnd{-1};
std::atomic<bool> requested{false};

extern "C" void OnTerminationSignal(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    requested.store(true);
    const char byte = 1;
    // With the pipe full this fails instead of blocking; the bytes already there keep it readable.
    [[maybe_unused]] auto n = ::write(writeEnd.load(), &byte, 1);
    errno = saved;
}

} // namespace

int TerminationRequest::Install()
{
    if (readEnd.load() >= 0) return readEnd.load();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    writeEnd.store(fds[1]);
    readEnd.store(fds[0]);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return fds[0];
}

int TerminationRequest::Fd() { return readEnd.load(); }

bool TerminationRequest::Requested() { return requested.load(); }

bool TerminationRequest::WaitFor(std::chrono::milliseconds Timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        if (Requested()) return true;
        // Rounded up: 0.4 ms left becomes 1, where 0 would make the loop spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Without Install the descriptor is -1, which poll passes over: a plain sleep.
        pollfd request{Fd(), POLLIN, 0};
        ::poll(&request, 1, int(std::min<int64_t>(left.count(), 1 << 30)));
    }
}
