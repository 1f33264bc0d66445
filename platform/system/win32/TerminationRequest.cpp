#include "TerminationRequest.h"

#include "TerminationEvent.h"

#include <windows.h>

#include <atomic>

namespace {

// Written only by Install and the console's handler thread.
std::atomic<HANDLE> event{nullptr};
std::atomic<bool> requested{false};

BOOL WINAPI OnConsoleEvent(DWORD Kind)
{
    requested.store(true);
    SetEvent(event.load());
    // After Ctrl+C or Ctrl+Break the program goes on to its orderly end. A closing console, a
    // log-off or a shut-down end the process as soon as this returns, so it never does: the
    // process's own end takes this thread with it.
    if (Kind != CTRL_C_EVENT && Kind != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
}

} // namespace

int TerminationRequest::Install()
{
    if (event.load() != nullptr) return 0;
    HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (created == nullptr) return -1;
    event.store(created);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return 0;
}

int TerminationRequest::Fd() { return -1; }

bool TerminationRequest::Requested() { return requested.load(); }

void RequestTermination()
{
    requested.store(true);
    if (HANDLE handle = event.load()) SetEvent(handle);
}

void* TerminationEvent() { return event.load(); }
