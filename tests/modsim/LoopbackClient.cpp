/*
 * Blocking TCP client whose reads share one buffer: receiveMore() appends what arrives to
 * received_, and the read functions cut their answer off its front, so later bytes wait for the
 * next call. Each read turns its timeout into one deadline that covers all its receives. When the
 * deadline passes or the stream ends first, the read hands over whatever was buffered and leaves
 * the buffer empty.
 */
#include "LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace {

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

int connectOnce(std::uint16_t port, UniqueFd& out)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return errno;
    const sockaddr_in sa = loopbackAddress(port);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return errno;
    out = std::move(fd);
    return 0;
}

} // namespace

LoopbackClient::LoopbackClient(std::uint16_t port, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The attempt comes before the clock check, so even a patience of zero tries once.
    while (connectOnce(port, fd_) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int LoopbackClient::tryConnect(std::uint16_t port)
{
    UniqueFd fd;
    return connectOnce(port, fd);
}

int LoopbackClient::tryBind(std::uint16_t port)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return errno;
    const sockaddr_in sa = loopbackAddress(port);
    return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
}

void LoopbackClient::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test process. The kernel may take only part of the bytes,
        // hence the loop.
        const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool LoopbackClient::receiveMore(std::chrono::steady_clock::time_point deadline)
{
    if (closed_ || !fd_)
        return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so 0.9 ms left counts as none. A negative count must not reach
    // poll(), which would then wait without limit.
    if (left.count() <= 0)
        return false;
    pollfd pfd{fd_.get(), POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char buf[4096];
    const ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
    // Zero is the peer's orderly close and a negative result an error; both end the stream for
    // good, but only ECONNRESET marks it as reset.
    if (n <= 0) {
        closed_ = true;
        reset_ = n < 0 && errno == ECONNRESET;
        return false;
    }
    received_.append(buf, static_cast<std::size_t>(n));
    return true;
}

std::string LoopbackClient::readUntil(std::string_view needle, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t pos;
    while ((pos = received_.find(needle)) == std::string::npos)
        if (!receiveMore(deadline))
            return std::exchange(received_, {});
    // With "ab> cd" buffered and "> " as the needle, this returns "ab> " and leaves "cd".
    std::string result = received_.substr(0, pos + needle.size());
    received_.erase(0, pos + needle.size());
    return result;
}

std::string LoopbackClient::readExactly(std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received_.size() < count)
        if (!receiveMore(deadline))
            return std::exchange(received_, {});
    std::string result = received_.substr(0, count);
    received_.erase(0, count);
    return result;
}

bool LoopbackClient::waitForClose(std::string& rest, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // receiveMore() also returns false on a timeout, so closed_ decides the result.
    while (!closed_ && receiveMore(deadline)) {
    }
    rest = std::exchange(received_, {});
    return closed_;
}

bool LoopbackClient::hasPendingData()
{
    if (!received_.empty())
        return true;
    pollfd pfd{fd_.get(), POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0;
}
