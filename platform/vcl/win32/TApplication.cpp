#include "TApplication.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <commctrl.h>

#include <filesystem>
#include <string_view>

#include "HandOffWindow.h"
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

} // namespace

TApplication::TApplication() : TComponent(nullptr), programPath_(ProgramPath())
{
    argv_[0] = programPath_.data();
    const AnsiString fileName = std::filesystem::path(programPath_).filename().string();
    Title_ = fileName.substr(0, fileName.find('.'));
}

TApplication::~TApplication() { DestroyForms(); }

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!HandOffWindow::Exists()) platformApplication_ = std::make_unique<Win32Application>();
}

void TApplication::Run()
{
    if (MainForm_ == nullptr) return;
    TerminationRequest::Install();
    HANDLE termination = TerminationEvent();
    MainForm_->Show();
    for (;;) {
        // A termination request ends the program the orderly way, once.
        const DWORD waitFor = termination != nullptr && !terminationRequested_ ? 1 : 0;
        const DWORD ready =
            MsgWaitForMultipleObjectsEx(waitFor, &termination, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (waitFor == 1 && ready == WAIT_OBJECT_0) Terminate();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // A receive thread blocked in its hand-off must not wait for a loop that has ended.
                TThread::CancelPendingHandOffs();
                return;
            }
            if (MainForm_ == nullptr || !IsDialogMessageA(MainForm_->Handle(), &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            // A request that waited for the exception boxes to go resumes once they have.
            if (terminationRequested_ && !terminated_ && openBoxes_.empty()) Terminate();
        }
    }
}

void TApplication::CloseBoxes()
{
    // The main loop resumes the termination request once the boxes have gone.
    EnumThreadWindows(GetCurrentThreadId(), CloseMessageBox, 0);
}

void TApplication::EndLoop() { PostQuitMessage(0); }

void TApplication::FormClosed(TForm* Form)
{
    if (Form == MainForm_) PostQuitMessage(0);
}

void TApplication::ShowBox(const AnsiString& Text)
{
    HWND owner = MainForm_ != nullptr && MainForm_->Visible() ? MainForm_->Handle() : nullptr;
    // Its own message loop runs hand-offs meanwhile, as the main loop would.
    openBoxes_.push_back(nullptr); // the system keeps the box's window to itself
    MessageBoxA(owner, Text.c_str(), Title_.c_str(), MB_ICONERROR | MB_OK);
    openBoxes_.pop_back();
}
