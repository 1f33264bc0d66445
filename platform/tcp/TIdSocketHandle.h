#pragma once
// Owns one TCP socket. The descriptor is closed exactly once, and never while another thread is
// inside a call on it: a close marks the handle closed, wakes a blocked reader and writer at once,
// and the last call to leave releases the descriptor.

#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <mutex>

class TIdSocketHandle {
public:
    TIdSocketHandle();
    ~TIdSocketHandle();
    TIdSocketHandle(const TIdSocketHandle&) = delete;
    TIdSocketHandle& operator=(const TIdSocketHandle&) = delete;

    // Main thread. Creates a stream socket; raises EIdInvalidSocket.
    void Allocate();
    // Main thread. Binds to any local address and a system-chosen port; raises
    // EIdCouldNotBindSocket or EIdSocketError.
    void Bind();
    // Main thread. Connects to Address (network byte order) and Port, blocking for at most
    // TimeoutMs; raises EIdSocketError. Afterwards a send that makes no progress for
    // SendTimeoutMs fails with error 10060.
    void Connect(uint32_t Address, uint16_t Port, int TimeoutMs, int SendTimeoutMs);

    // Any thread. Whether the socket is open (allocated and not closed).
    bool HandleAllocated() const;

    // Any thread. Shuts the socket down and closes it; returns false when it was not open. A
    // reader blocked in WaitReadable and a writer blocked in Send return at once.
    bool CloseSocket();

    // Reading thread. Blocks until bytes or the peer's close can be read (true) or the socket is
    // closed under it (false).
    bool WaitReadable();
    // Reading thread. One read of at most Size bytes; 0 means the peer has closed. Raises
    // EIdSocketError; returns 0 when the socket has been closed.
    size_t Recv(char* Buffer, size_t Size);
    // Writing thread. One blocking send; returns the bytes accepted. Raises EIdSocketError.
    size_t Send(const char* Buffer, size_t Size);

private:
    class Use;
    int Acquire();
    void Release();

    mutable std::mutex mutex_;
    std::condition_variable released_; // the last call inside the descriptor has left
    int fd_ = -1;
    int wake_ = -1; // eventfd: readable once the socket is closed
    int users_ = 0;
    bool closing_ = false;
};
