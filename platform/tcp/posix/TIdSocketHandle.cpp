#include "TIdSocketHandle.h"

#include "TIdStack.h"
#include "TerminationRequest.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

int TIdSocketHandle::OpenDescriptor() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void TIdSocketHandle::CloseDescriptor(int Fd) { ::close(Fd); }

int TIdSocketHandle::OpenWake() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void TIdSocketHandle::CloseWake() const { ::close(wake_); }

void TIdSocketHandle::Interrupt(int Fd) const
{
    ::shutdown(Fd, SHUT_RDWR);
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

void TIdSocketHandle::ResetWake() const
{
    uint64_t drained;
    while (::read(wake_, &drained, sizeof drained) > 0) {
    }
}

void TIdSocketHandle::Bind()
{
    Use use(*this);
    if (use.fd() < 0) TIdStack::RaiseSocketError(ENOTCONN);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(use.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        if (errno == EADDRINUSE) throw EIdCouldNotBindSocket();
        TIdStack::RaiseSocketError(errno);
    }
}

void TIdSocketHandle::Connect(uint32_t Address, uint16_t Port, int TimeoutMs)
{
    Use use(*this);
    const int fd = use.fd();
    if (fd < 0) TIdStack::RaiseSocketError(ENOTCONN);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = Address;
    peer.sin_port = htons(Port);

    // A plain blocking connect waits for the kernel's SYN retries, about two minutes; the tool
    // was designed for a stack that gives up after about 21 seconds.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // A request to end the program must not wait for the connect's time-out.
            pollfd p[2] = {{fd, POLLOUT, 0}, {TerminationRequest::Fd(), POLLIN, 0}};
            int ready;
            while ((ready = ::poll(p, p[1].fd >= 0 ? 2 : 1, TimeoutMs)) < 0 && errno == EINTR) {
            }
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (p[0].revents == 0) {
                error = EINTR;
            } else {
                socklen_t len = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    if (error != 0) TIdStack::RaiseSocketError(error);
}

std::optional<size_t> TIdSocketHandle::Receive(char* Buffer, size_t Size)
{
    Use use(*this);
    if (use.fd() < 0) return std::nullopt;
    // While the module floods, the next bytes are there already: read first and wait only when
    // there are none, one system call a block instead of two.
    for (;;) {
        const ssize_t n = ::recv(use.fd(), Buffer, Size, MSG_DONTWAIT);
        if (n > 0) return size_t(n);
        if (n == 0) {
            if (ResetSeen()) TIdStack::RaiseSocketError(ECONNRESET);
            return 0;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            if (error == ECONNRESET) NoteReset();
            TIdStack::RaiseSocketError(error);
        }
        pollfd p[2] = {{use.fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
        // A wait that fails would fail again at once: the read ends on its error rather than
        // handing on empty blocks for as long as it lasts.
        while (::poll(p, 2, -1) < 0) {
            if (errno != EINTR) TIdStack::RaiseSocketError(errno);
        }
        if (p[1].revents != 0) return std::nullopt;
    }
}

size_t TIdSocketHandle::Send(const char* Buffer, size_t Size, std::chrono::steady_clock::time_point Deadline)
{
    Use use(*this);
    if (use.fd() < 0) TIdStack::RaiseSocketError(ESHUTDOWN);
    for (;;) {
        const ssize_t n = ::send(use.fd(), Buffer, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return size_t(n);
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            // A broken connection says EPIPE on Linux, whoever broke it; only our own close is 10058.
            if (error == EPIPE && Closing()) TIdStack::RaiseSocketError(ESHUTDOWN);
            if (error == ECONNRESET || error == EPIPE) NoteReset();
            TIdStack::RaiseSocketError(error);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) TIdStack::RaiseSocketError(ETIMEDOUT);
        pollfd p[2] = {{use.fd(), POLLOUT, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(p, 2, int(std::min<int64_t>(left.count(), 1 << 30)));
        if (ready < 0 && errno != EINTR) TIdStack::RaiseSocketError(errno);
        if (p[1].revents != 0) TIdStack::RaiseSocketError(ESHUTDOWN);
    }
}
