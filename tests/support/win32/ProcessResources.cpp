/*
 * Measures what the process holds at one moment: its threads, its receive threads, its handles and
 * its allocated heap bytes. Now() walks the system's thread list and asks IsReceiveThread about
 * the threads of its own process. It closes that snapshot before it counts handles, so the
 * snapshot's handle is not in the figure.
 */
#include "ProcessResources.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>

#include <vector>

namespace {

using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

bool IsReceiveThread(DWORD ThreadId)
{
    // Looked up at run time, as older Windows lacks the function; no thread then counts as a
    // receive thread.
    static const auto get = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
    if (get == nullptr) return false;
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, ThreadId);
    if (thread == nullptr) return false;
    PWSTR name = nullptr;
    bool match = false;
    if (SUCCEEDED(get(thread, &name)) && name != nullptr) {
        // 13 is the length of the prefix, so a longer name that begins with it matches too.
        match = wcsncmp(name, L"telnet-reader", 13) == 0;
        LocalFree(name);
    }
    CloseHandle(thread);
    return match;
}

size_t HeapBytesInUse()
{
    // The 16 spare places leave room for heaps created between the two calls.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    size_t used = 0;
    for (HANDLE heap : heaps) {
        // The lock keeps other threads from changing the heap during the walk.
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
        HeapUnlock(heap);
    }
    return used;
}

} // namespace

ProcessResources ProcessResources::Now()
{
    ProcessResources r;
    const DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != self) continue;
            ++r.threads;
            if (IsReceiveThread(entry.th32ThreadID)) ++r.receiveThreads;
        }
        CloseHandle(snapshot);
    }
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    r.descriptors = int(handles);
    r.heapInUse = HeapBytesInUse();
    return r;
}
