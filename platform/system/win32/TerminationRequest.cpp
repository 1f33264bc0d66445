#include "TerminationRequest.h"

#include "TerminationEvent.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace {

// Written only by Install and the threads that raise a request.
std::atomic<HANDLE> event{nullptr};
std::atomic<bool> requested{false};
// Set and cleared by the main thread; taken by whoever calls it first.
std::atomic<TerminationNotice> notice{nullptr};
std::atomic<void*> noticeContext{nullptr};
// Held shared by a thread from its try to take the notice until the call returns; the clearing
// takes it exclusively, so that it wakes once such a call is over.
SRWLOCK noticeCalls = SRWLOCK_INIT;

void Notify()
{
    AcquireSRWLockShared(&noticeCalls);
    if (TerminationNotice routine = notice.exchange(nullptr)) routine(noticeContext.load());
    ReleaseSRWLockShared(&noticeCalls);
}

void Raise()
{
    requested.store(true);
    if (HANDLE handle = event.load()) SetEvent(handle);
    Notify();
}

BOOL WINAPI OnConsoleEvent(DWORD Kind)
{
    Raise();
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
    // A request recorded before there was an event to signal.
    if (requested.load()) SetEvent(created);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return 0;
}

int TerminationRequest::Fd() { return -1; }

bool TerminationRequest::Requested() { return requested.load(); }

bool TerminationRequest::WaitFor(std::chrono::milliseconds Timeout)
{
    if (Requested()) return true;
    const auto wait = DWORD(std::min<int64_t>(Timeout.count(), INFINITE - 1));
    HANDLE handle = event.load();
    if (handle == nullptr) {
        ::Sleep(wait);
        return Requested();
    }
    return WaitForSingleObject(handle, wait) == WAIT_OBJECT_0;
}

void RequestTermination() { Raise(); }

void* TerminationEvent() { return event.load(); }

void SetTerminationNotice(TerminationNotice Notice, void* Context)
{
    noticeContext.store(Context);
    notice.store(Notice);
    // Its raiser found no notice to call; whichever of the two takes the notice first calls it.
    if (requested.load()) Notify();
}

void ClearTerminationNotice()
{
    notice.store(nullptr);
    // Waits only where a raiser took the notice just before: its call is a post, soon done.
    AcquireSRWLockExclusive(&noticeCalls);
    ReleaseSRWLockExclusive(&noticeCalls);
    noticeContext.store(nullptr);
}
