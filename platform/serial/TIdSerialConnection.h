#pragma once
// A connection over a serial line, shared by the main thread and one receive thread as a TCP
// connection is: the line, its closed mark and the writer's turn. The line is closed exactly
// once; a line that went away (unplugged) ends as a peer's close ends a TCP connection.

#include <atomic>
#include <chrono>
#include <memory>

#include "AnsiString.h"
#include "Mutex.h"
#include "TSerialLine.h"

class TIdSerialConnection {
public:
    // What one read brought.
    struct Read {
        TSerialLine::ReadEnd End;
        AnsiString Bytes;
    };

    // The longest line the module's console takes, line end not counted.
    static constexpr size_t MaxLine = 255;
    // Largest single read.
    static constexpr size_t RecvBufferSize = 32768;

    // Main thread, while no receive thread runs. Opens Device (named Line as the user typed it)
    // at Speed bit/s with a clear closed mark; raises ESerialLineError.
    void Open(const AnsiString& Device, const AnsiString& Line, int Speed);
    // Any thread. Closes the line if open and sets the closed mark. Raises nothing.
    void Close();
    // Any thread. Whether the line is open and has not gone; closes a line that has gone.
    bool Connected();
    // Any thread. Raises EIdConnClosedGracefully when the line is closed or has gone (closing
    // it then).
    void CheckClosed();

    // Receive thread. Waits at most TimeoutMs (-1: no limit) and reads once. A line that has
    // gone reads as gone from then on, without reading again.
    Read ReadAvailable(int TimeoutMs);

    // Main thread. Raises ESerialLineError when Text followed by its line end is longer than the
    // console takes; nothing is sent.
    static void CheckLineLength(const AnsiString& Text);
    // Any thread. Writes Text and one LF, nothing for an empty text: EIdConnClosedGracefully
    // when not connected, ESerialLineError when the line refuses the length, has gone (the line
    // then ends as after an unplug) or takes nothing within SendTimeoutMs.
    void SendLine(const AnsiString& Text) EXCLUDES(writerMutex_);

    // Any thread; a SendLine uses the value at its start. Only commands write to a serial line,
    // from the main thread, so they get the same bound as a command over telnet: a line of at
    // most 256 bytes takes 22 ms at 115200 bit/s, and an adapter that takes nothing for 3 s has
    // stopped, where a longer wait would only freeze the window.
    std::atomic<int> SendTimeoutMs{3000};

private:
    void WriteAll(const AnsiString& Bytes, std::chrono::steady_clock::time_point Deadline);

    TSerialLine line_;
    std::atomic<bool> closedMark_{false};
    std::atomic<bool> gone_{false};
    // One writer at a time, for the whole of one line.
    Mutex writerMutex_;
    std::unique_ptr<char[]> recvBuffer_ = std::make_unique_for_overwrite<char[]>(RecvBufferSize);
};
