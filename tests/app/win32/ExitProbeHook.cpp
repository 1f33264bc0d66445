#include "ExitProbeHook.h"

// before windows.h, whose macros would clash with the form's names
#include "Unit1.h"

#include <windows.h>

#include <string>
#include <thread>
#include <utility>

#include "HandOffWindow.h"
#include "TerminationEvent.h"

namespace {

HWND form = nullptr;

std::string ClassOf(HWND Window)
{
    char name[32] = {};
    GetClassNameA(Window, name, sizeof name);
    return name;
}

BOOL CALLBACK FindBoxText(HWND Child, LPARAM Text)
{
    if (ClassOf(Child) != "Static" || GetWindowTextLengthA(Child) == 0) return TRUE;
    char text[1024] = {};
    GetWindowTextA(Child, text, sizeof text);
    *reinterpret_cast<std::string*>(Text) = text;
    return FALSE;
}

VOID CALLBACK AnnounceRequest(PVOID, BOOLEAN) { Report("request"); }

// The line to report once the main thread's loop waits for input.
std::string idleLine;

VOID CALLBACK ReportIdle(HWND, UINT, UINT_PTR Timer, DWORD)
{
    KillTimer(nullptr, Timer);
    Report(std::exchange(idleLine, {}));
}

// Reports Line once the main thread's loop (a box's as well) has nothing else to do: a timer's
// message comes only when no sent, posted, input or paint message is left. The test's next step
// then finds the thread waiting, as a user's would. Under wine the console's Ctrl+C interrupts the
// main thread with a signal whose handler starts the handler thread; one that lands while the
// thread is inside the C library's allocator (drawing a window being shown) deadlocks the program
// for good, wine's own fault.
void ReportWhenIdle(std::string Line)
{
    idleLine = std::move(Line);
    SetTimer(nullptr, 0, 0, ReportIdle);
}

// Sees every message of the main thread's windows after it has been handled: the form shown,
// a message box's dialog with its text in place; each is reported once its loop waits.
LRESULT CALLBACK Watch(int Code, WPARAM WParam, LPARAM LParam)
{
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(LParam);
    if (Code == HC_ACTION) {
        if (message->message == WM_SHOWWINDOW && message->wParam && message->hwnd == form) {
            ReportWhenIdle("window");
            // The loop watches the request by now; the console delivers its keys in a thread of
            // its own, which takes its time under load.
            HANDLE wait = nullptr;
            RegisterWaitForSingleObject(&wait, TerminationEvent(), AnnounceRequest, nullptr, INFINITE,
                                        WT_EXECUTEONLYONCE);
        } else if (message->message == WM_INITDIALOG && ClassOf(message->hwnd) == "#32770") {
            std::string text;
            EnumChildWindows(message->hwnd, FindBoxText, reinterpret_cast<LPARAM>(&text));
            ReportWhenIdle("box " + text);
        }
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

} // namespace

void WatchAndTakeCommands(TForm1& Window, std::function<void(const std::string& Command)> Act)
{
    form = Window.Handle();
    SetWindowsHookExA(WH_CALLWNDPROCRET, Watch, nullptr, GetCurrentThreadId());
    // Standard input cannot be waited on beside the message loop: a thread reads it and hands
    // each command to the main thread, whose loop (a box's as well) runs it.
    // Read from the handle itself: the runtime's stream locks must stay free for the exit.
    std::thread([Act = std::move(Act)] {
        std::string pending;
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            pending.append(buffer, got);
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 1);
                HandOffWindow::Post(
                    [Act, command](bool Deliver) {
                        if (Deliver) Act(command);
                    },
                    HandOffWindow::Generation());
            }
        }
    }).detach();
}

void ClickCloseButton(TForm1& Window) { SendMessageA(Window.Handle(), WM_CLOSE, 0, 0); }

void RequestEndAsFromOutside() { RequestTermination(); }
