#include "FakeModule.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

FakeModule::FakeModule()
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0)
        throw std::runtime_error("fake module cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    thread_ = std::thread([this] { Loop(); });
}

FakeModule::~FakeModule()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    const char c = 0;
    [[maybe_unused]] auto n = ::write(wakeWrite_, &c, 1);
    thread_.join();
    if (client_ >= 0) ::close(client_);
    ::close(listen_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void FakeModule::Loop()
{
    char buffer[65536];
    for (;;) {
        int client;
        bool paused, accepting;
        {
            std::unique_lock lock(mutex_);
            if (stop_) return;
            if (closeRequest_ != 0) {
                CloseClient(closeRequest_);
                closeRequest_ = 0;
                lock.unlock();
                changed_.notify_all();
                continue;
            }
            client = clientClosed_ ? -1 : client_;
            paused = paused_;
            accepting = client_ < 0 || clientClosed_;
        }
        pollfd p[3] = {{wakeRead_, POLLIN, 0},
                       {listen_, short(accepting ? POLLIN : 0), 0},
                       {client, short(paused ? 0 : POLLIN), 0}};
        if (::poll(p, client >= 0 ? 3 : 2, -1) < 0) continue;
        if (p[0].revents) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (p[1].revents & POLLIN) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard lock(mutex_);
                if (client_ >= 0) ::close(client_);
                client_ = fd;
                clientClosed_ = false;
                ++clients_;
            }
            changed_.notify_all();
        }
        if (client >= 0 && (p[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                if (n > 0) {
                    received_.append(buffer, size_t(n));
                    if (handler_) reply = handler_(std::string_view(buffer, size_t(n)));
                } else {
                    clientClosed_ = true;
                }
            }
            if (!reply.empty()) Send(reply);
            changed_.notify_all();
        }
    }
}

bool FakeModule::WaitFor(std::chrono::milliseconds Timeout, const std::function<bool()>& Ready)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, Timeout, Ready);
}

bool FakeModule::WaitForClient(int N, std::chrono::milliseconds Timeout)
{
    return WaitFor(Timeout, [&] { return clients_ >= N; });
}

bool FakeModule::WaitReceived(size_t Size, std::chrono::milliseconds Timeout)
{
    return WaitFor(Timeout, [&] { return received_.size() >= Size; });
}

bool FakeModule::WaitClientClosed(std::chrono::milliseconds Timeout)
{
    return WaitFor(Timeout, [&] { return clientClosed_; });
}

std::string FakeModule::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::string FakeModule::Take()
{
    std::lock_guard lock(mutex_);
    std::string out = received_.substr(taken_);
    taken_ = received_.size();
    return out;
}

void FakeModule::Clear()
{
    std::lock_guard lock(mutex_);
    std::string().swap(received_);
    taken_ = 0;
}

int FakeModule::Clients() const
{
    std::lock_guard lock(mutex_);
    return clients_;
}

void FakeModule::Send(std::string_view Bytes)
{
    // A copy of the descriptor of its own, so that a close by the module's thread cannot pull the
    // socket out from under a send that is under way.
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = client_ < 0 ? -1 : ::fcntl(client_, F_DUPFD_CLOEXEC, 0);
    }
    if (fd < 0) return;
    while (!Bytes.empty()) {
        const ssize_t n = ::send(fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        Bytes.remove_prefix(size_t(n));
    }
    ::close(fd);
}

void FakeModule::CloseClient(int How)
{
    if (client_ < 0) return;
    if (How == 2) {
        const linger hard{1, 0};
        ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    // wakes a send blocked on a copy of the descriptor
    if (How != 2) ::shutdown(client_, SHUT_RDWR);
    ::close(client_);
    client_ = -1;
    clientClosed_ = true;
}

void FakeModule::RequestClose(int How)
{
    std::unique_lock lock(mutex_);
    closeRequest_ = How;
    const char c = 0;
    [[maybe_unused]] auto n = ::write(wakeWrite_, &c, 1);
    changed_.wait(lock, [&] { return closeRequest_ == 0; });
}

void FakeModule::Close() { RequestClose(1); }

void FakeModule::Reset() { RequestClose(2); }

void FakeModule::PauseReading(bool Paused)
{
    {
        std::lock_guard lock(mutex_);
        paused_ = Paused;
    }
    const char c = 0;
    [[maybe_unused]] auto n = ::write(wakeWrite_, &c, 1);
}

void FakeModule::SetReceiveBuffer(int Bytes)
{
    // an accepted socket takes the listening socket's buffer size
    ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &Bytes, sizeof Bytes);
}

void FakeModule::OnReceive(std::function<std::string(std::string_view)> Handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(Handler);
}
