/*
 * Sends whole text lines and reads raw chunks over a TSerialLine, ending a lost line as a closed
 * connection. A failed read or write raises gone_, which Connected and CheckClosed turn into a
 * close. Both marks are atomic, so that threads can test them without writerMutex_, which only
 * keeps two lines from mixing.
 */
#include "TIdSerialConnection.h"

#include "ESerialLineError.h"
#include "IdException.h"
#include "MainThread.h"
#include "MutexLock.h"
#include "SerialMessage.h"

void TIdSerialConnection::Open(const AnsiString& Device, const AnsiString& Line, int Speed)
{
    AssertMainThread();
    // A failed open throws past the two stores, so the marks keep their old values.
    line_.Open(Device, Line, Speed);
    gone_.store(false);
    closedMark_.store(false);
}

void TIdSerialConnection::Close()
{
    closedMark_.store(true);
    line_.Close();
}

bool TIdSerialConnection::Connected()
{
    if (gone_.load()) Close();
    return !closedMark_.load() && line_.IsOpen();
}

void TIdSerialConnection::CheckClosed()
{
    if (!Connected()) throw EIdConnClosedGracefully();
}

TIdSerialConnection::Read TIdSerialConnection::ReadAvailable(int TimeoutMs)
{
    if (gone_.load()) return {TSerialLine::ReadEnd::Gone, {}};
    const TSerialLine::ReadResult got = line_.Receive(recvBuffer_.get(), RecvBufferSize, TimeoutMs);
    // Only marked here; the next Connected closes the line.
    if (got.End == TSerialLine::ReadEnd::Gone) gone_.store(true);
    return {got.End, AnsiString(recvBuffer_.get(), got.Count)};
}

void TIdSerialConnection::CheckLineLength(const AnsiString& Text)
{
    if (Text.size() > MaxLine) throw ESerialLineError(SerialMessage::LineTooLong(Text.size(), MaxLine));
}

void TIdSerialConnection::SendLine(const AnsiString& Text)
{
    if (Text.empty()) return;
    // Taken before the wait for writerMutex_, so time spent behind another writer counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SendTimeoutMs.load());
    CheckClosed();
    CheckLineLength(Text);
    MutexLock turn(writerMutex_);
    // The line may have closed while this writer waited its turn.
    CheckClosed();
    WriteAll(Text + "\n", deadline);
}

void TIdSerialConnection::WriteAll(const AnsiString& Bytes, std::chrono::steady_clock::time_point Deadline)
{
    size_t sent = 0;
    while (sent < Bytes.size()) {
        size_t accepted = 0;
        try {
            // Of 100 bytes with 60 accepted, the next turn offers 40 under the same deadline.
            accepted = line_.Send(Bytes.data() + sent, Bytes.size() - sent, Deadline);
        } catch (const ESerialLineError&) {
            // Part of the line may have gone out: the console's line is spoilt, and the session
            // ends as after an unplug.
            gone_.store(true);
            Close();
            throw;
        }
        if (accepted == 0) throw EIdConnClosedGracefully();
        sent += accepted;
    }
}
