#include "TApplication.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <filesystem>

#include "HandOffWindow.h"
#include "TThread.h"
#include "TerminationEvent.h"
#include "TerminationRequest.h"

// What the application object brings up: the hidden window that hand-offs are posted to.
struct Win32Application {
    HandOffWindow HandOff;
};

namespace {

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
    HandOffWindow::Reopen();
    TerminationRequest::Install();
    HANDLE termination = TerminationEvent();
    bool closing = false;
    MainForm_->Show();
    for (;;) {
        // A termination request closes the main window as the user would, settings and all, once.
        const DWORD waitFor = termination != nullptr && !closing ? 1 : 0;
        const DWORD ready = MsgWaitForMultipleObjectsEx(waitFor, &termination, INFINITE, QS_ALLINPUT,
                                                        MWMO_INPUTAVAILABLE);
        if (waitFor == 1 && ready == WAIT_OBJECT_0) {
            closing = true;
            if (MainForm_ != nullptr) MainForm_->Close();
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // A receive thread blocked in its hand-off must not wait for a loop that has ended.
                TThread::CancelPendingHandOffs();
                return;
            }
            if (MainForm_ != nullptr && IsDialogMessageA(MainForm_->Handle(), &message)) continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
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
    // Nobody is there to answer a box once the program has been asked to end.
    if (TerminationRequest::Requested()) return;
    if (OnException) {
        OnException(E);
        return;
    }
    HWND owner = MainForm_ != nullptr && MainForm_->Visible() ? MainForm_->Handle() : nullptr;
    // Its own message loop runs hand-offs meanwhile, as the main loop would.
    MessageBoxA(owner, MessageText(E).c_str(), Title_.c_str(), MB_ICONERROR | MB_OK);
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
