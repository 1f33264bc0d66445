#pragma once
// Owns one serial line: 8 data bits, no parity, one stop bit, no flow control, raw, opened for
// this program alone. The line is closed exactly once, and never while another thread is inside
// a call on it: a close marks the line closed, wakes a blocked reader and writer, and the last
// call to leave releases it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AnsiString.h"
#include "CondVar.h"
#include "Mutex.h"

class TSerialLine {
public:
    // What one Receive ended with.
    enum class ReadEnd {
        Bytes,  // Count bytes were read
        Idle,   // nothing came within the time given
        Gone,   // the line went away (unplugged, the adapter failed, the other end closed)
        Closed, // the line was closed by this side, before or during the call
    };
    struct ReadResult {
        ReadEnd End;
        size_t Count;
    };

    TSerialLine();
    ~TSerialLine();
    TSerialLine(const TSerialLine&) = delete;
    TSerialLine& operator=(const TSerialLine&) = delete;

    // Main thread, while the line is closed. Opens Device (a path, or a Windows device name) at
    // Speed bit/s and releases RTS and then DTR, where the line can set them. Raises
    // ESerialLineError naming Line (the name as the user typed it): a speed the line cannot take
    // before anything is opened; not found, with the lines this computer has; permission denied;
    // in use by another program.
    void Open(const AnsiString& Device, const AnsiString& Line, int Speed);

    // Any thread. Whether the line is open (opened and not closed).
    bool IsOpen() const EXCLUDES(mutex_);
    // Any thread. Closes the line; false when it was not open. A reader blocked in Receive and a
    // writer blocked in Send return at once.
    bool Close() EXCLUDES(mutex_);

    // Reading thread. One read of at most Size bytes, waiting at most TimeoutMs (-1: no limit)
    // for the first byte.
    ReadResult Receive(char* Buffer, size_t Size, int TimeoutMs) EXCLUDES(mutex_);
    // Writing thread. One write, blocking until the line takes some bytes: how many it took, 0
    // when the line is closed by this side. Raises ESerialLineError: gone when the line went
    // away; stalled when nothing could be written by Deadline.
    size_t Send(const char* Buffer, size_t Size, std::chrono::steady_clock::time_point Deadline) EXCLUDES(mutex_);

    // Any thread. Whether a line may be set to Speed bit/s.
    static bool SpeedSupported(int Speed);
    // Any thread. The serial lines this computer has, as a user would type them.
    static std::vector<AnsiString> Lines();

private:
    using Handle = intptr_t;
    static constexpr Handle NoHandle = -1;

    // Holds the line open for the length of one call; handle() is NoHandle when it is not open.
    class Use {
    public:
        explicit Use(TSerialLine& Line) : line_(Line), handle_(Line.Acquire()) {}
        ~Use()
        {
            if (handle_ != NoHandle) line_.Release();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Handle handle() const { return handle_; }

    private:
        TSerialLine& line_;
        Handle handle_;
    };

    Handle Acquire() EXCLUDES(mutex_);
    void Release() EXCLUDES(mutex_);
    bool Closing() const EXCLUDES(mutex_);
    void WaitUntilUnused() REQUIRES(mutex_);

    // The backend. Main thread: opens and sets up the line, or raises ESerialLineError.
    static Handle OpenDevice(const AnsiString& Device, const AnsiString& Line, int Speed);
    // Any thread: closes a handle OpenDevice made.
    static void CloseDevice(Handle Device);
    // From the constructor: the wake signal, or -1 where the backend needs none.
    static int OpenWake();
    void CloseWake() const;
    // Any thread, from Close with mutex_ held: wakes a reader and a writer inside the line.
    void Interrupt() const;
    // Main thread, from Open once no call is inside: lowers the wake signal again.
    void ResetWake() const;
    // The calls, with the line held open by a Use.
    ReadResult ReceiveFrom(Handle Device, char* Buffer, size_t Size, int TimeoutMs);
    size_t SendTo(Handle Device, const AnsiString& Line, const char* Buffer, size_t Size,
                  std::chrono::steady_clock::time_point Deadline);

    mutable Mutex mutex_;
    CondVar released_; // the last call inside the line has left
    Handle handle_ GUARDED_BY(mutex_) = NoHandle;
    int users_ GUARDED_BY(mutex_) = 0;
    bool closing_ GUARDED_BY(mutex_) = false;
    // The line's name as typed, for the messages of a failed write; set by Open.
    AnsiString line_ GUARDED_BY(mutex_);
    // Raised once the line is closed, so that a blocked wait ends (an eventfd); -1 on Windows,
    // whose reads come back every 100 ms to look at the closed mark.
    const int wake_;
};
