/*
 * Shares one handle between threads and decides when it may be closed, while the backend's
 * functions do the actual I/O. Receive and Send each hold a Use, which counts them in users_
 * through Acquire and Release. Close sets closing_ and wakes them; the handle is closed there if
 * users_ is 0, otherwise by the last Release. mutex_ guards this state but is not held during a
 * read or write.
 */
#include "TSerialLine.h"

#include <algorithm>
#include <array>

#include "ESerialLineError.h"
#include "MainThread.h"
#include "MutexLock.h"
#include "SerialMessage.h"

namespace {

// The speeds serial adapters take (CH340, CP210x, FTDI, the PC's own UART), 74880 included: the
// module's boot ROM prints at it.
constexpr std::array<int, 27> SupportedSpeeds = {
    110,    300,    600,     1200,    2400,    4800,    9600,    14400,   19200,
    28800,  38400,  57600,   74880,   115200,  230400,  250000,  460800,  500000,
    576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 4000000,
};

} // namespace

TSerialLine::TSerialLine() : wake_(OpenWake()) {}

TSerialLine::~TSerialLine()
{
    Close();
    {
        MutexLock lock(mutex_);
        WaitUntilUnused();
    }
    if (wake_ != -1) CloseWake();
}

bool TSerialLine::SpeedSupported(int Speed)
{
    return std::find(SupportedSpeeds.begin(), SupportedSpeeds.end(), Speed) != SupportedSpeeds.end();
}

void TSerialLine::WaitUntilUnused()
{
    while (users_ != 0) released_.Wait(mutex_);
}

TSerialLine::Handle TSerialLine::Acquire()
{
    MutexLock lock(mutex_);
    // A closing line takes no new users, so users_ can only fall and WaitUntilUnused ends.
    if (handle_ == NoHandle || closing_) return NoHandle;
    ++users_;
    return handle_;
}

void TSerialLine::Release()
{
    {
        MutexLock lock(mutex_);
        // With a reader and a writer inside, the first to leave brings users_ to 1 and returns;
        // the second reaches 0 and closes a closing line.
        if (--users_ != 0) return;
        if (closing_ && handle_ != NoHandle) {
            CloseDevice(handle_);
            handle_ = NoHandle;
        }
    }
    released_.NotifyAll();
}

bool TSerialLine::Closing() const
{
    MutexLock lock(mutex_);
    return closing_;
}

void TSerialLine::Open(const AnsiString& Device, const AnsiString& Line, int Speed)
{
    AssertMainThread();
    if (!SpeedSupported(Speed)) throw ESerialLineError(SerialMessage::SpeedRefused(Line, Speed));
    {
        MutexLock lock(mutex_);
        if (handle_ != NoHandle && !closing_) throw ESerialLineError(SerialMessage::InUse(Line));
        // A call still inside the last line was woken by its close; it leaves before the new
        // line's handle takes its place.
        WaitUntilUnused();
        // Lowered any sooner, the wake could be missed by a call about to wait, which would then
        // block.
        ResetWake();
    }
    // Opened without mutex_; if this throws, handle_ is still NoHandle and the line stays closed.
    const Handle device = OpenDevice(Device, Line, Speed);
    MutexLock lock(mutex_);
    handle_ = device;
    closing_ = false;
    line_ = Line;
}

bool TSerialLine::IsOpen() const
{
    MutexLock lock(mutex_);
    return handle_ != NoHandle && !closing_;
}

bool TSerialLine::Close()
{
    MutexLock lock(mutex_);
    // A second Close stops here, so the handle is not closed twice.
    if (handle_ == NoHandle || closing_) return false;
    closing_ = true;
    Interrupt();
    if (users_ == 0) {
        CloseDevice(handle_);
        handle_ = NoHandle;
    }
    return true;
}

TSerialLine::ReadResult TSerialLine::Receive(char* Buffer, size_t Size, int TimeoutMs)
{
    Use use(*this);
    if (use.handle() == NoHandle) return {ReadEnd::Closed, 0};
    const ReadResult result = ReceiveFrom(use.handle(), Buffer, Size, TimeoutMs);
    // A line closed while the read came back says so, whatever the read itself saw.
    if (result.End != ReadEnd::Bytes && Closing()) return {ReadEnd::Closed, 0};
    return result;
}

size_t TSerialLine::Send(const char* Buffer, size_t Size, std::chrono::steady_clock::time_point Deadline)
{
    Use use(*this);
    if (use.handle() == NoHandle) return 0;
    AnsiString line;
    {
        // Copied because SendTo runs without mutex_ and names the line in its errors.
        MutexLock lock(mutex_);
        line = line_;
    }
    return SendTo(use.handle(), line, Buffer, Size, Deadline);
}
