// The probe as a Windows process: pipes for its standard input and output, a shared console for
// the console's keys, and its form found among the top-level windows by process id.
#include "ProbeProcess.h"

#include <windows.h>

#include "TerminationEvent.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

enum Kind { kSessionEnd, kCtrlC, kCtrlBreak };

// Our own end of a pipe or file; closed once.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE Value) : value_(Value) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void Reset(HANDLE Value = nullptr)
    {
        if (value_ != nullptr && value_ != INVALID_HANDLE_VALUE) CloseHandle(value_);
        value_ = Value;
    }
    HANDLE Get() const { return value_; }
    HANDLE* Out() { return &value_; }

private:
    HANDLE value_ = nullptr;
};

// The test lets the console's keys pass: only the probe is asked to end. A handler, not the
// console's ignore flag, which the probe would inherit.
BOOL WINAPI IgnoreConsoleKeys(DWORD Kind) { return Kind == CTRL_C_EVENT || Kind == CTRL_BREAK_EVENT; }

// The console that the test and the probe share, so that the console's keys reach the probe. A
// process started without a usable console (as under wine) is given a new one.
void ShareAConsole()
{
    static const bool shared = [] {
        if (!AllocConsole()) {
            FreeConsole();
            AllocConsole();
        }
        SetConsoleCtrlHandler(IgnoreConsoleKeys, TRUE);
        return true;
    }();
    (void)shared;
}

struct FindForm {
    DWORD ProcessId;
    HWND Found;
};

BOOL CALLBACK MatchForm(HWND Window, LPARAM Search)
{
    auto* search = reinterpret_cast<FindForm*>(Search);
    DWORD processId = 0;
    GetWindowThreadProcessId(Window, &processId);
    char className[32] = {};
    GetClassNameA(Window, className, sizeof className);
    if (processId != search->ProcessId || std::string(className) != "KelvaraForm") return TRUE;
    search->Found = Window;
    return FALSE;
}

// As the system sends them to each top-level window at log-off; it waits for each answer.
bool SendAndWait(HWND Window, UINT Message, WPARAM WParam)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(Window, Message, WParam, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &result) != 0;
}

} // namespace

struct ProbeProcess::Native {
    PROCESS_INFORMATION process{};
    Handle input;
    Handle output;
};

ProbeProcess::ProbeProcess(const char* Program, const char* Argument)
    : errorFile_((std::filesystem::current_path() / "probe-stderr.txt").string()), native_(std::make_unique<Native>())
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Handle childInput, childOutput;
    if (!CreatePipe(childInput.Out(), native_->input.Out(), &inherited, 0) ||
        !CreatePipe(native_->output.Out(), childOutput.Out(), &inherited, 0))
        throw std::runtime_error("CreatePipe");
    SetHandleInformation(native_->input.Get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(native_->output.Get(), HANDLE_FLAG_INHERIT, 0);
    Handle childError(CreateFileA(errorFile_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.Get();
    startup.hStdOutput = childOutput.Get();
    startup.hStdError = childError.Get();
    std::string commandLine = std::string("\"") + Program + "\"";
    if (Argument != nullptr) commandLine += std::string(" ") + Argument;
    if (!CreateProcessA(Program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &native_->process))
        throw std::runtime_error("CreateProcess " + std::to_string(GetLastError()));
    CloseHandle(native_->process.hThread);
}

ProbeProcess::~ProbeProcess()
{
    if (native_->process.hProcess != nullptr) {
        TerminateProcess(native_->process.hProcess, 1);
        WaitForSingleObject(native_->process.hProcess, INFINITE);
        CloseHandle(native_->process.hProcess);
    }
}

// The platform's own entry for a request, as the console's handler calls it: a console of the
// test's own would outlive it now and then under wine and keep the test's output open.
void RequestOwnEnd() { RequestTermination(); }

std::vector<EndRequest> ProbeProcess::EndRequests()
{
    constexpr const char* kSignalInTheAllocator =
        "wine's console keys can deadlock a program that is drawing a box (a signal inside malloc)";
    return {{"SessionEnd", kSessionEnd, true, false},
            {"ConsoleCtrlC", kCtrlC, false, true, kSignalInTheAllocator},
            {"ConsoleCtrlBreak", kCtrlBreak, false, true, kSignalInTheAllocator}};
}

bool ProbeProcess::ReadSome(std::chrono::milliseconds Timeout)
{
    // An anonymous pipe cannot be waited on: look at it until something is there.
    const auto deadline = Clock::now() + Timeout;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(native_->output.Get(), nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available > 0) break;
        if (Clock::now() >= deadline) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    char buffer[512];
    DWORD got = 0;
    if (!ReadFile(native_->output.Get(), buffer, sizeof buffer, &got, nullptr) || got == 0) return false;
    pending_.append(buffer, got);
    return true;
}

void ProbeProcess::Send(const std::string& Line)
{
    const std::string text = Line + "\n";
    DWORD written = 0;
    if (!WriteFile(native_->input.Get(), text.data(), DWORD(text.size()), &written, nullptr) || written != text.size())
        throw std::runtime_error("WriteFile");
}

std::string ProbeProcess::Unavailable(const EndRequest& Request)
{
    if (Request.Kind == kSessionEnd) return {};
    // Tried on the test alone, before there is a probe: it lets the keys pass.
    ShareAConsole();
    if (Request.Kind == kCtrlC && !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return "the console cannot send Ctrl+C here";
    // wine's consoles refuse it (ERROR_INVALID_HANDLE)
    if (Request.Kind == kCtrlBreak && !GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0))
        return "the console cannot send Ctrl+Break here";
    return {};
}

// The session's end, the first request, waits for the window itself.
bool ProbeProcess::AwaitReadyForRequest() const { return true; }

void ProbeProcess::RequestEnd(const EndRequest& Request)
{
    switch (Request.Kind) {
    case kSessionEnd: {
        // The system asks the windows there are; a program that says nothing is given time to
        // make its form.
        FindForm search{native_->process.dwProcessId, nullptr};
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (EnumWindows(MatchForm, reinterpret_cast<LPARAM>(&search)) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (search.Found == nullptr) throw std::runtime_error("the program has no form window");
        if (!SendAndWait(search.Found, WM_QUERYENDSESSION, 0) || !SendAndWait(search.Found, WM_ENDSESSION, TRUE))
            throw std::runtime_error("the form did not answer the session's end");
        return;
    }
    case kCtrlC:
        // Ctrl+C goes to every process on the console; the test lets it pass.
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) throw std::runtime_error("Ctrl+C not sent");
        return;
    case kCtrlBreak:
        if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) throw std::runtime_error("Ctrl+Break not sent");
        return;
    default: throw std::runtime_error("unknown request");
    }
}

std::optional<int> ProbeProcess::WaitForExit(std::chrono::milliseconds Timeout)
{
    if (WaitForSingleObject(native_->process.hProcess, DWORD(Timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(native_->process.hProcess, &code);
    CloseHandle(native_->process.hProcess);
    native_->process.hProcess = nullptr;
    return int(code);
}

unsigned long ProbeProcess::ProcessId() const { return native_->process.dwProcessId; }
