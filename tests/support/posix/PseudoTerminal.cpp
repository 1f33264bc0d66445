/*
 * Drives the master end through a non-blocking descriptor. Write and Read try the call first and
 * wait in poll only when it would block, so a stuck line cannot hold Read past its deadline.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h> // NOLINT(modernize-deprecated-headers): posix_openpt and ptsname_r live here
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling one.
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    char name[128] = {};
    // The other end can be opened only after grantpt and unlockpt.
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0 || ::ptsname_r(fd_, name, sizeof name) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << errno;
        return;
    }
    name_ = name;
}

PseudoTerminal::~PseudoTerminal() { Unplug(); }

void PseudoTerminal::Unplug()
{
    // The -1 makes a second call harmless, so the destructor may follow an explicit Unplug.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void PseudoTerminal::Write(const std::string& Bytes) const
{
    size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(fd_, Bytes.data() + done, Bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 10000);
        } else if (n < 0 && errno != EINTR) {
            ADD_FAILURE() << "write to the pseudo-terminal failed: " << errno;
            return;
        }
    }
}

std::string PseudoTerminal::Read(size_t Count, std::chrono::milliseconds Timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    std::string got;
    char buffer[4096];
    while (got.size() < Count) {
        // Asks for no more than is still missing, so later bytes stay for the next Read.
        const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, Count - got.size()));
        if (n > 0) {
            got.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The deadline counts only when nothing could be read: bytes already waiting are returned
        // even with a Timeout of 0.
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
    }
    return got;
}
