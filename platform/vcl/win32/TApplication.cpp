#include "TApplication.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "HandOffWindow.h"
#include "MainThread.h"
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

AnsiString ProgramPath()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n == 0 || n >= sizeof path ? AnsiString("kelvara") : AnsiString(path, n);
}

// The system's wait thread: the request may come while an exception box runs a loop of its own,
// which knows nothing of the event, so it is handed to whatever loop the main thread is in.
VOID CALLBACK OnTerminationEvent(PVOID Application, BOOLEAN)
{
    auto* application = static_cast<TApplication*>(Application);
    HandOffWindow::Post(
        [application](bool Deliver) {
            if (Deliver) application->Terminate();
        },
        HandOffWindow::Generation());
}

} // namespace

TApplication::TApplication() : TComponent(nullptr), programPath_(ProgramPath())
{
    argv_[0] = programPath_.data();
    const AnsiString fileName = std::filesystem::path(programPath_).filename().string();
    Title_ = fileName.substr(0, fileName.find('.'));
}

TApplication::~TApplication()
{
    while (!forms_.empty()) {
        OwnedForm last = std::move(forms_.back());
        forms_.pop_back();
        last.Form.reset();
        last.ClearReference();
    }
}

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!HandOffWindow::Exists()) platformApplication_ = std::make_unique<Win32Application>();
}

void TApplication::AddForm(std::unique_ptr<TForm> Form, std::function<void()> ClearReference)
{
    if (MainForm_ == nullptr) MainForm_ = Form.get();
    forms_.push_back({std::move(Form), std::move(ClearReference)});
}

void TApplication::Run()
{
    if (MainForm_ == nullptr) return;
    TerminationRequest::Install();
    HANDLE wait = nullptr;
    if (HANDLE termination = TerminationEvent())
        RegisterWaitForSingleObject(&wait, termination, OnTerminationEvent, this, INFINITE, WT_EXECUTEONLYONCE);
    MainForm_->Show();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(MainForm_->Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    if (wait != nullptr) UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
    // A receive thread blocked in its hand-off must not wait for a loop that has ended.
    TThread::CancelPendingHandOffs();
}

void TApplication::Terminate()
{
    AssertMainThread();
    terminationRequested_ = true;
    // Closed by their own loops once this returns; the handlers that showed them have already
    // ended, so nothing runs on behind the close handler's back.
    if (!openBoxes_.empty()) EnumThreadWindows(GetCurrentThreadId(), CloseMessageBox, 0);
    if (terminated_) return;
    terminated_ = true;
    // At once, not once the boxes have gone: after a log-off or shut-down message the system may
    // end the process, so the settings are written before the message returns.
    if (MainForm_ != nullptr) MainForm_->Close();
    // Ends the loop even when the close handler failed or kept the window: nobody may be there.
    PostQuitMessage(0);
}

void TApplication::FormClosed(TForm* Form)
{
    if (Form == MainForm_) PostQuitMessage(0);
}

AnsiString TApplication::MessageText(const Exception& E)
{
    AnsiString text = E.Message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

void TApplication::ShowException(const Exception& E)
{
    AssertMainThread();
    // Nobody is there to answer a box once the program has been asked to end.
    if (terminationRequested_ || TerminationRequest::Requested()) {
        std::fprintf(stderr, "%s: %s\n", Title_.c_str(), MessageText(E).c_str());
        return;
    }
    if (OnException) {
        OnException(E);
        return;
    }
    HWND owner = MainForm_ != nullptr && MainForm_->Visible() ? MainForm_->Handle() : nullptr;
    // Its own message loop runs hand-offs meanwhile, as the main loop would.
    openBoxes_.push_back(nullptr); // the system keeps the box's window to itself
    MessageBoxA(owner, MessageText(E).c_str(), Title_.c_str(), MB_ICONERROR | MB_OK);
    openBoxes_.pop_back();
}

void TApplication::HandleException(std::exception_ptr Error) noexcept
{
    try {
        try {
            std::rethrow_exception(Error);
        } catch (const EAbort&) {
        } catch (const Exception& E) {
            ShowException(E);
        } catch (...) {
            ShowException(Exception(""));
        }
    } catch (...) {
        std::fprintf(stderr, "%s: the exception box failed\n", Title_.c_str());
    }
}
