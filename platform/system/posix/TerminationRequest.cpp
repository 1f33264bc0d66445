#include "TerminationRequest.h"

#include <fcntl.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): sigaction is POSIX, <csignal> does not promise it
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Written only by Install and the signal handler.
std::atomic<int> readEnd{-1};
std::atomic<int> writeEnd{-1};
std::atomic<bool> requested{false};

extern "C" void OnTerminationSignal(int)
{
    const int saved = errno;
    requested.store(true);
    const char byte = 1;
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
