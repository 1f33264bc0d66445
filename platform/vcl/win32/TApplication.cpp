#include "TApplication.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <commctrl.h>

#include <string_view>

#include "HandOffWindow.h"
#include "NativeWindow.h"
#include "TThread.h"
#include "TerminationEvent.h"
#include "TerminationRequest.h"

// What the application object brings up: the hidden window that hand-offs are posted to.
struct Win32Application {
    HandOffWindow HandOff;
};

// Calls queued on the loop go through the hand-off window here; nothing to keep.
struct Win32LoopContext {};

namespace {

// Ends a message box of this thread as its OK button would.
BOOL CALLBACK CloseMessageBox(HWND Window, LPARAM)
{
    char className[16] = {};
    GetClassNameA(Window, className, sizeof className);
    if (std::string_view(className) == "#32770") PostMessageA(Window, WM_CLOSE, 0, 0);
    return TRUE;
}

// Runs on the thread that raised the request: the main thread may be in an exception box's loop,
// which knows nothing of the request, so it is handed to whatever loop the main thread is in. It is
// posted before the notice has been cleared, hence before the loop's end cancels what is queued:
// the application is never reached once Run has returned.
void HandTerminationOver(void* Application)
{
    auto* application = static_cast<TApplication*>(Application);
    HandOffWindow::Post(
        [application](bool Deliver) {
            if (Deliver) application->Terminate();
        },
        HandOffWindow::Generation());
}

// The application is told of termination requests while it runs its loop.
class TerminationNoticeScope {
public:
    explicit TerminationNoticeScope(TApplication& Application)
    {
        SetTerminationNotice(HandTerminationOver, &Application);
    }
    ~TerminationNoticeScope() { ClearTerminationNotice(); }
    TerminationNoticeScope(const TerminationNoticeScope&) = delete;
    TerminationNoticeScope& operator=(const TerminationNoticeScope&) = delete;
};

} // namespace

AnsiString TApplication::ProgramPath()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n == 0 || n >= sizeof path ? AnsiString("kelvara") : AnsiString(path, n);
}

// Calls queued on the loop go through the hand-off window: no receiver to keep.
std::unique_ptr<Win32LoopContext, TApplication::NativeDeleter> TApplication::NewLoopContext() { return nullptr; }

void TApplication::NativeDeleter::operator()(Win32Application* Application) const
{
    std::default_delete<Win32Application>()(Application);
}

void TApplication::NativeDeleter::operator()(Win32LoopContext* Context) const
{
    std::default_delete<Win32LoopContext>()(Context);
}

void TApplication::Initialize()
{
    TerminationRequest::Install();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!HandOffWindow::Exists()) platformApplication_.reset(std::make_unique<Win32Application>().release());
}

void TApplication::Run()
{
    if (mainForm_ == nullptr) return;
    TerminationRequest::Install();
    {
        // No thread waits on the termination event: whoever raises a request tells the loop.
        const TerminationNoticeScope notice(*this);
        mainForm_->Show();
        // The Unicode routines: the 8-bit ones would pass a typed character through the system's
        // code page before the edit boxes see it.
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            NativeWindow::RelayMouse(message);
            if (!IsDialogMessageW(mainForm_->Handle(), &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    // A receive thread blocked in its hand-off must not wait for a loop that has ended.
    TThread::CancelPendingHandOffs();
}

void TApplication::CloseBoxes()
{
    // Closed by their own loops once the request's handling returns.
    EnumThreadWindows(GetCurrentThreadId(), CloseMessageBox, 0);
}

// A box's loop outlives its owner's close here, and after a log-off or shut-down message the
// system may end the process: the settings are written before the message returns.
bool TApplication::ClosesUnderOpenBoxes() { return true; }

void TApplication::EndLoop() { PostQuitMessage(0); }

void TApplication::FormClosed(TForm* Form)
{
    if (Form == mainForm_) PostQuitMessage(0);
}

void TApplication::ShowBox(const AnsiString& Text)
{
    HWND owner = mainForm_ != nullptr && mainForm_->Visible() ? mainForm_->Handle() : nullptr;
    // Its own message loop runs hand-offs meanwhile, as the main loop would.
    openBoxes_.push_back(nullptr); // the system keeps the box's window to itself
    MessageBoxA(owner, Text.c_str(), title_.c_str(), MB_ICONERROR | MB_OK);
    openBoxes_.pop_back();
}
