#pragma once
// Owns one TCP socket. The descriptor is closed exactly once, and never while another thread is
// inside a call on it: a close marks the handle closed, wakes a blocked reader and writer at once,
// and the last call to leave releases the descriptor.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "CondVar.h"
#include "Mutex.h"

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
    // TimeoutMs; raises EIdSocketError.
    void Connect(uint32_t Address, uint16_t Port, int TimeoutMs);

    // Any thread. Whether the socket is open (allocated and not closed).
    bool HandleAllocated() const;

    // Any thread. Shuts the socket down and closes it; returns false when it was not open. A
    // reader blocked in WaitReadable and a writer blocked in Send return at once.
    bool CloseSocket();

    // Reading thread. One read of at most Size bytes, blocking until bytes or the peer's close
    // can be read: how many were read, 0 when the peer has closed; nullopt when the socket is
    // closed under it. Raises EIdSocketError: 10054 when the connection was reset, also when the
    // writer saw the reset first; the error of the wait when the wait itself fails.
    std::optional<size_t> Receive(char* Buffer, size_t Size);
    // Writing thread. One send, blocking until the socket takes some bytes; returns how many it
    // took. Raises EIdSocketError: 10060 when nothing could be sent by Deadline, 10058 when the
    // socket was closed by this side, 10054 when the connection is broken (a reset by the peer).
    size_t Send(const char* Buffer, size_t Size, std::chrono::steady_clock::time_point Deadline);

private:
    // Holds the descriptor open for the length of one call; fd() is -1 when it is not open.
    class Use {
    public:
        explicit Use(TIdSocketHandle& Handle) : handle_(Handle), fd_(Handle.Acquire()) {}
        ~Use()
        {
            if (fd_ >= 0) handle_.Release();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        int fd() const { return fd_; }

    private:
        TIdSocketHandle& handle_;
        int fd_;
    };

    int Acquire() EXCLUDES(mutex_);
    void Release() EXCLUDES(mutex_);
    bool Closing() const EXCLUDES(mutex_);
    // Any thread: a call saw the connection reset; whether one did.
    void NoteReset() EXCLUDES(mutex_);
    bool ResetSeen() const EXCLUDES(mutex_);
    // With mutex_ held: until every call inside the descriptor has left.
    void WaitUntilUnused() REQUIRES(mutex_);

    // The backend's system calls. Any thread: a new stream socket, or -1.
    static int OpenDescriptor();
    // Any thread: closes Fd.
    static void CloseDescriptor(int Fd);
    // From the constructor: makes the wake signal, or -1.
    static int OpenWake();
    // From the destructor: releases the wake signal made by OpenWake.
    void CloseWake() const;
    // Any thread, from CloseSocket: shuts Fd down and raises the wake signal.
    void Interrupt(int Fd) const;
    // Main thread, from Allocate once no call is inside: lowers the wake signal again.
    void ResetWake() const;

    mutable Mutex mutex_;
    CondVar released_; // the last call inside the descriptor has left
    int fd_ GUARDED_BY(mutex_) = -1;
    int users_ GUARDED_BY(mutex_) = 0;
    bool closing_ GUARDED_BY(mutex_) = false;
    // Raised once the socket is closed, so that a blocked wait ends (an eventfd, or an event
    // object on Windows); -1 when it could not be made.
    const int wake_;
    // Linux reports a reset once, to whichever call comes first: the other thread's next read
    // then sees an orderly end. Kept so that both see the reset, as Windows Sockets reports it.
    bool reset_ GUARDED_BY(mutex_) = false;
};
