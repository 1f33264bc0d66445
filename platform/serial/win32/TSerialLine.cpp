#include "TSerialLine.h"

#include "ESerialLineError.h"
#include "SerialMessage.h"

#include <windows.h>

#include <algorithm>
#include <string>

// The line's HANDLE is kept in the header's integer field; INVALID_HANDLE_VALUE is its -1.
namespace {

HANDLE ToHandle(intptr_t Device) { return reinterpret_cast<HANDLE>(Device); }

// A read waits at most 100 ms for its first byte and ends 20 ms after the last, so that the
// reader looks at the closed mark ten times a second: a synchronous read on a serial line cannot
// be cancelled everywhere (under wine neither CancelIoEx, CancelSynchronousIo nor CloseHandle
// ends it, and the MAXDWORD settings and WaitCommEvent misbehave there).
constexpr DWORD ReadIntervalMs = 20;
constexpr DWORD ReadTotalMs = 100;
constexpr DWORD WriteTotalMs = 100;

AnsiString SystemText(DWORD Error)
{
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, Error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    AnsiString result = n != 0 && text != nullptr ? AnsiString(text, n) : "error " + std::to_string(Error);
    if (text != nullptr) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

[[noreturn]] void RaiseOpenError(DWORD Error, const AnsiString& Line)
{
    switch (Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME: throw ESerialLineError(SerialMessage::NotFound(Line, TSerialLine::Lines()));
    // A serial line that another program has open refuses every further open so.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: throw ESerialLineError(SerialMessage::InUse(Line));
    default: throw ESerialLineError(SerialMessage::OpenFailed(Line, SystemText(Error)));
    }
}

// 8N1, no flow control, binary: no byte dropped (NUL included), no character replaced.
bool SetUp(HANDLE Line, int Speed)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(Line, &dcb)) return false;
    dcb.BaudRate = DWORD(Speed);
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // Both lines as Linux leaves them after an open; they are released one by one below.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!SetCommState(Line, &dcb)) return false;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = ReadIntervalMs;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = ReadTotalMs;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = WriteTotalMs;
    return SetCommTimeouts(Line, &timeouts) != 0;
}

// RTS first: with DTR still asserted alone the module only notes where its next reset would
// go; with RTS asserted alone it would be held in reset. Where the line cannot set them (wine
// answers error 50) it is used all the same.
void ReleaseModemLines(HANDLE Line)
{
    EscapeCommFunction(Line, CLRRTS);
    EscapeCommFunction(Line, CLRDTR);
}

bool IsComName(const char* Name)
{
    if (_strnicmp(Name, "COM", 3) != 0 || Name[3] == '\0') return false;
    for (const char* c = Name + 3; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

} // namespace

std::vector<AnsiString> TSerialLine::Lines()
{
    std::vector<AnsiString> lines;
    std::string names(1 << 16, '\0');
    for (;;) {
        const DWORD n = QueryDosDeviceA(nullptr, names.data(), DWORD(names.size()));
        if (n != 0) {
            names.resize(n);
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() >= (1u << 24)) return lines;
        names.resize(names.size() * 2);
    }
    for (size_t at = 0; at < names.size() && names[at] != '\0'; at += std::char_traits<char>::length(&names[at]) + 1) {
        if (IsComName(&names[at])) lines.push_back(CharUpperA(names.data() + at));
    }
    std::sort(lines.begin(), lines.end(), [](const AnsiString& A, const AnsiString& B) {
        return A.size() != B.size() ? A.size() < B.size() : A < B;
    });
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

TSerialLine::Handle TSerialLine::OpenDevice(const AnsiString& Device, const AnsiString& Line, int Speed)
{
    // No sharing: a second program's open is refused.
    HANDLE line = CreateFileA(Device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (line == INVALID_HANDLE_VALUE) RaiseOpenError(GetLastError(), Line);
    if (GetFileType(line) != FILE_TYPE_CHAR) {
        CloseHandle(line);
        throw ESerialLineError(SerialMessage::NotASerialLine(Line));
    }
    if (!SetUp(line, Speed)) {
        const DWORD error = GetLastError();
        CloseHandle(line);
        if (error == ERROR_INVALID_PARAMETER) throw ESerialLineError(SerialMessage::SpeedRefused(Line, Speed));
        throw ESerialLineError(SerialMessage::OpenFailed(Line, SystemText(error)));
    }
    ReleaseModemLines(line);
    return reinterpret_cast<intptr_t>(line);
}

void TSerialLine::CloseDevice(Handle Device) { CloseHandle(ToHandle(Device)); }

int TSerialLine::OpenWake() { return -1; }

void TSerialLine::CloseWake() const {}

// The reader and the writer come back within 100 ms and see the closed mark.
void TSerialLine::Interrupt() const {}

void TSerialLine::ResetWake() const {}

TSerialLine::ReadResult TSerialLine::ReceiveFrom(Handle Device, char* Buffer, size_t Size, int TimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    const DWORD want = DWORD(std::min<size_t>(Size, 1u << 20));
    for (;;) {
        if (Closing()) return {ReadEnd::Closed, 0};
        DWORD got = 0;
        if (!ReadFile(ToHandle(Device), Buffer, want, &got, nullptr)) return {ReadEnd::Gone, 0};
        if (got > 0) return {ReadEnd::Bytes, size_t(got)};
        if (TimeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return {ReadEnd::Idle, 0};
    }
}

size_t TSerialLine::SendTo(Handle Device, const AnsiString& Line, const char* Buffer, size_t Size,
                           std::chrono::steady_clock::time_point Deadline)
{
    const DWORD want = DWORD(std::min<size_t>(Size, 1u << 20));
    for (;;) {
        if (Closing()) return 0;
        DWORD put = 0;
        if (!WriteFile(ToHandle(Device), Buffer, want, &put, nullptr))
            throw ESerialLineError(SerialMessage::Gone(Line));
        if (put > 0) return size_t(put);
        if (std::chrono::steady_clock::now() >= Deadline) throw ESerialLineError(SerialMessage::Stalled(Line));
    }
}
