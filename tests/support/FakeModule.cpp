/*
 * Plays the remote end of a connection for tests, on a loopback listener served by a thread of its
 * own. That thread accepts, receives and closes; test threads change the shared state under the
 * mutex, write to the wake pair to interrupt its wait, and sleep on the condition variable until
 * it reports a change. It serves one client at a time, and received bytes pile up until they are
 * cleared.
 */
#include "FakeModule.h"

#include "SocketShim.h"

FakeModule::FakeModule()
{
    listen_ = SocketShim::ListenOnLoopback(port_);
    SocketShim::MakeWakePair(wakeRead_, wakeWrite_);
    thread_ = std::thread([this] { Loop(); });
}

FakeModule::~FakeModule()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The thread may be blocked in Wait and would not see the flag without this. The sockets are
    // closed only after the join, since the loop uses them until it returns.
    SocketShim::Wake(wakeWrite_);
    thread_.join();
    if (client_ >= 0) SocketShim::Close(client_);
    SocketShim::Close(listen_);
    SocketShim::Close(wakeRead_);
    SocketShim::Close(wakeWrite_);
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
            // Closing happens on this thread, so a client is not closed while the loop is waiting
            // on it. Setting the request back to 0 is what releases RequestClose.
            if (closeRequest_ != 0) {
                CloseClient(closeRequest_);
                closeRequest_ = 0;
                lock.unlock();
                changed_.notify_all();
                continue;
            }
            // A client whose stream has ended is no longer watched, because it would count as
            // readable again on every pass. Its socket stays open until the next client replaces
            // it or the module closes it.
            client = clientClosed_ ? -1 : client_;
            paused = paused_;
            accepting = client_ < 0 || clientClosed_;
        }
        SocketShim::Readiness ready;
        if (!SocketShim::Wait(wakeRead_, listen_, accepting, client, paused, ready)) continue;
        if (ready.wake) SocketShim::DrainWake(wakeRead_);
        if (ready.listener) {
            const int fd = SocketShim::Accept(listen_);
            if (fd >= 0) {
                std::lock_guard lock(mutex_);
                if (client_ >= 0) SocketShim::Close(client_);
                client_ = fd;
                clientClosed_ = false;
                ++clients_;
            }
            changed_.notify_all();
        }
        if (ready.client) {
            const std::ptrdiff_t n = SocketShim::Receive(client, buffer, sizeof buffer);
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                if (n > 0) {
                    received_.append(buffer, size_t(n));
                    // The handler runs with the mutex held, so it returns its reply instead of
                    // calling Send, which takes the same mutex. The reply goes out below, after
                    // the lock is released.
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
    // Ready is called with the mutex held, so the conditions passed in read the fields directly.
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

bool FakeModule::WaitUnread(size_t Size, std::chrono::milliseconds Timeout)
{
    // Bytes that wait in the kernel wake nobody while the module is paused, so it looks again
    // every few milliseconds until they are there or the time is up.
    const Clock::time_point deadline = Clock::now() + Timeout;
    std::unique_lock lock(mutex_);
    while (client_ < 0 || SocketShim::Unread(client_) < Size) {
        if (Clock::now() >= deadline) return false;
        changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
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
    // With "abcde" received and 3 already taken, this returns "de" and moves the mark to 5.
    // Received still returns all five bytes.
    std::string out = received_.substr(taken_);
    taken_ = received_.size();
    return out;
}

void FakeModule::Clear()
{
    std::lock_guard lock(mutex_);
    // Swapping with an empty string also gives the memory back. The mark has to return to 0 with
    // it, since substr throws when it starts past the end.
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
    int fd;
    {
        std::lock_guard lock(mutex_);
        // The descriptor is picked under the lock but the bytes go out without it, so a slow send
        // does not keep the mutex from other threads.
        fd = client_ < 0 ? -1 : SocketShim::BeginSend(client_);
    }
    if (fd < 0) return;
    SocketShim::SendAll(fd, Bytes);
    SocketShim::EndSend(fd);
}

void FakeModule::CloseClient(int How)
{
    // The caller holds the mutex. Without a client the request still counts as served, so
    // RequestClose returns.
    if (client_ < 0) return;
    SocketShim::CloseConnection(client_, How == 2);
    client_ = -1;
    clientClosed_ = true;
}

void FakeModule::RequestClose(int How)
{
    std::unique_lock lock(mutex_);
    closeRequest_ = How;
    SocketShim::Wake(wakeWrite_);
    // Waiting releases the mutex, which the loop needs to serve the request. Calling this from the
    // loop's own thread would wait forever.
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
    // A wait already under way began with the old setting; the wake makes the loop start another
    // with the new one.
    SocketShim::Wake(wakeWrite_);
}

void FakeModule::SetReceiveBuffer(int Bytes) { SocketShim::SetReceiveBuffer(listen_, Bytes); }

void FakeModule::OnReceive(std::function<std::string(std::string_view)> Handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(Handler);
}
