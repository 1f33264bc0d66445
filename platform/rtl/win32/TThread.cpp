#include "TThread.h"

#include <windows.h>

#include <memory>
#include <string>

#include "HandOffWindow.h"
#include "MainThread.h"

struct TThread::HandOffRoute {
    // The number of message loops that had ended when the thread started.
    unsigned generation;
};

bool TThread::IsMainThread() { return HandOffWindow::IsMainThread(); }

void TThread::CancelPendingHandOffs()
{
    AssertMainThread();
    HandOffWindow::Shut();
}

std::shared_ptr<const TThread::HandOffRoute> TThread::CurrentRoute()
{
    return std::make_shared<const HandOffRoute>(HandOffRoute{HandOffWindow::Generation()});
}

// The name a debugger shows; a system without SetThreadDescription just goes without.
void TThread::NameCurrentThread(const char* Name)
{
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto set =
        kernel
            ? reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
            : nullptr;
    if (set == nullptr) return;
    const std::string narrow(Name);
    const std::wstring wide(narrow.begin(), narrow.end());
    set(GetCurrentThread(), wide.c_str());
}

// The hand-off window says itself, in Post, whether the loop is still there.
bool TThread::RouteOpen(const HandOffRoute*) { return true; }

bool TThread::Post(const HandOffRoute* Route, HandOffDelivery Routine)
{
    return HandOffWindow::Post(std::move(Routine), Route != nullptr ? Route->generation : 0);
}
