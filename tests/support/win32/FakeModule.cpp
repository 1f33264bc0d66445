// The stand-in module on Windows Sockets. Sockets live in the header's int fields (Windows keeps a
// handle's value when it is cut to 32 bits). The module's thread is woken through a loopback
// connection of its own, as there is no pipe to select() on.
#include "FakeModule.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

namespace {

SOCKET S(int Fd) { return SOCKET(intptr_t(Fd)); }
// INVALID_SOCKET becomes -1, the header's mark for no socket, so the tests for client_ < 0 work
// here as well.
int Fd(SOCKET Socket) { return Socket == INVALID_SOCKET ? -1 : int(intptr_t(Socket)); }

struct WinsockUse {
    WinsockUse()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

// The zeroed address leaves the port at 0, so the system picks one, and getsockname reads it back
// into Port.
SOCKET ListenOnLoopback(uint16_t& Port)
{
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 8) != 0)
        throw std::runtime_error("fake module cannot listen");
    int len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    Port = ntohs(addr.sin_port);
    return s;
}

// One thread can make both ends, because connect completes against the listener's backlog before
// accept is called. The listener is needed only for this and is closed again.
void ConnectPair(SOCKET& Reader, SOCKET& Writer)
{
    uint16_t port = 0;
    SOCKET listener = ListenOnLoopback(port);
    Writer = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(Writer, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("fake module cannot make its wake connection");
    Reader = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
    // Loop drains Reader until recv fails; on a blocking socket the drain would hang once the wake
    // bytes were gone.
    u_long nonBlocking = 1;
    ::ioctlsocket(Reader, FIONBIO, &nonBlocking);
}

} // namespace

FakeModule::FakeModule()
{
    // Must come before the first socket call, which fails until Winsock has been started.
    static WinsockUse winsock; // started once for the test program, cleaned up by its exit
    listen_ = Fd(ListenOnLoopback(port_));
    SOCKET reader, writer;
    ConnectPair(reader, writer);
    wakeRead_ = Fd(reader);
    wakeWrite_ = Fd(writer);
    // Started last, as Loop uses the listening and wake sockets from its first pass.
    thread_ = std::thread([this] { Loop(); });
}

FakeModule::~FakeModule()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock and followed by a wake byte, since Loop looks at stop_ only between
        // two calls of select.
        stop_ = true;
    }
    const char c = 0;
    ::send(S(wakeWrite_), &c, 1, 0);
    // The sockets may be closed only after the join; until then Loop may still be using them.
    thread_.join();
    if (client_ >= 0) ::closesocket(S(client_));
    ::closesocket(S(listen_));
    ::closesocket(S(wakeRead_));
    ::closesocket(S(wakeWrite_));
}

// Each pass copies the shared state under the lock, sleeps in select without it, then handles what
// is ready. Only this thread replaces or closes client_ while the module runs, so the copied
// socket stays valid for the whole pass.
void FakeModule::Loop()
{
    char buffer[65536];
    for (;;) {
        int client;
        bool paused, accepting;
        {
            std::unique_lock lock(mutex_);
            if (stop_) return;
            // Close requests are carried out here, never while this thread is in select or recv on
            // the same socket. Clearing closeRequest_ and notifying releases the caller waiting in
            // RequestClose.
            if (closeRequest_ != 0) {
                CloseClient(closeRequest_);
                closeRequest_ = 0;
                lock.unlock();
                changed_.notify_all();
                continue;
            }
            // A client that has closed its side would make select return at once, again and again,
            // so it is no longer watched.
            client = clientClosed_ ? -1 : client_;
            paused = paused_;
            // True exactly when the copied client is -1, so one pass either accepts or reads.
            // While a client is connected, further ones wait in the backlog.
            accepting = client_ < 0 || clientClosed_;
        }
        fd_set readable;
        FD_ZERO(&readable);
        // The wake socket is in each set, so a change of state can end a select that has no time
        // limit.
        FD_SET(S(wakeRead_), &readable);
        if (accepting) FD_SET(S(listen_), &readable);
        if (client >= 0 && !paused) FD_SET(S(client), &readable);
        if (::select(0, &readable, nullptr, nullptr, nullptr) <= 0) continue;
        if (FD_ISSET(S(wakeRead_), &readable)) {
            char drain[64];
            while (::recv(S(wakeRead_), drain, sizeof drain, 0) > 0) {
            }
        }
        if (accepting && FD_ISSET(S(listen_), &readable)) {
            const SOCKET accepted = ::accept(S(listen_), nullptr, nullptr);
            if (accepted != INVALID_SOCKET) {
                std::lock_guard lock(mutex_);
                // The earlier client had closed its side, but its socket was kept open until now
                // so that Send could still use it.
                if (client_ >= 0) ::closesocket(S(client_));
                client_ = Fd(accepted);
                clientClosed_ = false;
                ++clients_;
            }
            changed_.notify_all();
        }
        if (client >= 0 && !paused && FD_ISSET(S(client), &readable)) {
            const int n = ::recv(S(client), buffer, sizeof buffer, 0);
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                if (n > 0) {
                    received_.append(buffer, size_t(n));
                    // The handler runs with mutex_ held, so it must not call methods that take the
                    // lock. It gets whatever one recv returned, which need not match the blocks
                    // the client sent.
                    if (handler_) reply = handler_(std::string_view(buffer, size_t(n)));
                } else {
                    // Both the peer's FIN (0) and a failed receive (below 0) count as closed.
                    clientClosed_ = true;
                }
            }
            // Sent after the lock is released, because Send takes it itself.
            if (!reply.empty()) Send(reply);
            changed_.notify_all();
        }
    }
}

bool FakeModule::WaitFor(std::chrono::milliseconds Timeout, const std::function<bool()>& Ready)
{
    std::unique_lock lock(mutex_);
    // Ready is evaluated with mutex_ held, before the first wait and after each wake-up, so it may
    // read the fields directly. The result is its value at the end: false only if the time ran out
    // with the condition still unmet.
    return changed_.wait_for(lock, Timeout, Ready);
}

bool FakeModule::WaitForClient(int N, std::chrono::milliseconds Timeout)
{
    // clients_ only grows, so this stays true after the Nth client has gone.
    return WaitFor(Timeout, [&] { return clients_ >= N; });
}

bool FakeModule::WaitReceived(size_t Size, std::chrono::milliseconds Timeout)
{
    // Counts from the start or the last Clear; Take does not lower the count, as it leaves
    // received_ whole.
    return WaitFor(Timeout, [&] { return received_.size() >= Size; });
}

bool FakeModule::WaitClientClosed(std::chrono::milliseconds Timeout)
{
    // Also true after Close or Reset has ended a connection here, and false again once the next
    // client is accepted.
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
    // With "abcde" received and taken_ at 3 this returns "de" and moves taken_ to 5. taken_ never
    // exceeds the size, which substr requires.
    std::string out = received_.substr(taken_);
    taken_ = received_.size();
    return out;
}

void FakeModule::Clear()
{
    std::lock_guard lock(mutex_);
    // The swap gives the memory back, where clear() may keep the capacity. taken_ must go to 0
    // with it, or the next Take would start past the end.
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
    // The socket a close may pull away meanwhile: a blocked send then fails and the loop ends.
    SOCKET s;
    {
        std::lock_guard lock(mutex_);
        // Without a client the bytes are dropped silently.
        if (client_ < 0) return;
        s = S(client_);
    }
    // Sends without the lock, so other threads can use the module while send blocks. One send may
    // take only part, and the loop goes on with the rest.
    while (!Bytes.empty()) {
        const int n = ::send(s, Bytes.data(), int(Bytes.size()), 0);
        if (n <= 0) break;
        Bytes.remove_prefix(size_t(n));
    }
}

// Runs on the module's thread with mutex_ held. Without a client it does nothing, yet Loop still
// clears the request, so Close and Reset return in that case too.
void FakeModule::CloseClient(int How)
{
    if (client_ < 0) return;
    if (How == 2) {
        // A linger of 0 seconds turns the close into a reset. The shutdown below is left out then,
        // as it would send FIN first.
        const linger hard{1, 0};
        ::setsockopt(S(client_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    }
    // wakes a send blocked on the socket
    if (How != 2) ::shutdown(S(client_), SD_BOTH);
    ::closesocket(S(client_));
    client_ = -1;
    clientClosed_ = true;
}

void FakeModule::RequestClose(int How)
{
    // Holding the lock until wait releases it keeps Loop from clearing the request before it is
    // waited for. The caller returns once the socket is closed, and must not be the module's
    // thread, which alone can clear the request.
    std::unique_lock lock(mutex_);
    closeRequest_ = How;
    const char c = 0;
    ::send(S(wakeWrite_), &c, 1, 0);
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
    // Loop may be asleep in select with the old set; the wake byte makes it build a new one. Bytes
    // that came during a pause stay in the kernel and are read after it.
    const char c = 0;
    ::send(S(wakeWrite_), &c, 1, 0);
}

void FakeModule::SetReceiveBuffer(int Bytes)
{
    // an accepted socket takes the listening socket's buffer size
    ::setsockopt(S(listen_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&Bytes), sizeof Bytes);
}

void FakeModule::OnReceive(std::function<std::string(std::string_view)> Handler)
{
    // Takes the lock because Loop calls handler_ under it, so a handler is never replaced while it
    // runs. An empty one turns replies off.
    std::lock_guard lock(mutex_);
    handler_ = std::move(Handler);
}
