#include "TIdSocketHandle.h"

#include "IdException.h"
#include "MutexLock.h"

TIdSocketHandle::TIdSocketHandle() : wake_(OpenWake()) {}

TIdSocketHandle::~TIdSocketHandle()
{
    CloseSocket();
    {
        // the close has woken every call still inside; they leave before the handle goes
        MutexLock lock(mutex_);
        WaitUntilUnused();
    }
    if (wake_ != -1) CloseWake();
}

void TIdSocketHandle::WaitUntilUnused()
{
    while (users_ != 0) released_.Wait(mutex_);
}

int TIdSocketHandle::Acquire()
{
    MutexLock lock(mutex_);
    if (fd_ < 0 || closing_) return -1;
    ++users_;
    return fd_;
}

void TIdSocketHandle::Release()
{
    {
        MutexLock lock(mutex_);
        if (--users_ != 0) return;
        if (closing_ && fd_ >= 0) {
            CloseDescriptor(fd_);
            fd_ = -1;
        }
    }
    released_.NotifyAll();
}

bool TIdSocketHandle::Closing() const
{
    MutexLock lock(mutex_);
    return closing_;
}

void TIdSocketHandle::NoteReset()
{
    MutexLock lock(mutex_);
    reset_ = true;
}

bool TIdSocketHandle::ResetSeen() const
{
    MutexLock lock(mutex_);
    return reset_;
}

void TIdSocketHandle::Allocate()
{
    const int fd = OpenDescriptor();
    if (fd == -1) throw EIdInvalidSocket();
    MutexLock lock(mutex_);
    if (wake_ == -1) {
        CloseDescriptor(fd);
        throw EIdInvalidSocket();
    }
    // A call still inside the last socket was woken by its close; the new socket waits for it to
    // leave, so that the old descriptor is released before its number is replaced.
    WaitUntilUnused();
    ResetWake();
    fd_ = fd;
    closing_ = false;
    reset_ = false;
}

bool TIdSocketHandle::HandleAllocated() const
{
    MutexLock lock(mutex_);
    return fd_ >= 0 && !closing_;
}

bool TIdSocketHandle::CloseSocket()
{
    MutexLock lock(mutex_);
    if (fd_ < 0 || closing_) return false;
    closing_ = true;
    Interrupt(fd_);
    if (users_ == 0) {
        CloseDescriptor(fd_);
        fd_ = -1;
    }
    return true;
}
