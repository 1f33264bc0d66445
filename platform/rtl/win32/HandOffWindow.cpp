#include "HandOffWindow.h"

#include <windows.h>

#include <memory>
#include <mutex>

namespace {

constexpr const char* kClassName = "KelvaraHandOff";

// A message number of our own, registered with the system: nothing else posts it.
UINT HandOffMessage()
{
    static const UINT message = RegisterWindowMessageA("KelvaraHandOff");
    return message;
}

// The one window of the process, guarded so that a post never reaches a window being destroyed.
struct Registry {
    std::mutex mutex;
    HWND window = nullptr;
    DWORD threadId = 0;
    // Counts the ends of message loops; a thread hands off in the count its start saw.
    unsigned generation = 0;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

void Deliver(LPARAM Routine, bool Run)
{
    std::unique_ptr<HandOffWindow::Delivery> routine(reinterpret_cast<HandOffWindow::Delivery*>(Routine));
    if (routine && *routine) (*routine)(Run);
}

LRESULT CALLBACK HandOffProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    if (Message != HandOffMessage()) return DefWindowProcA(Window, Message, WParam, LParam);
    Deliver(LParam, true);
    return 0;
}

// Main thread: everything still queued for Window runs with false.
void CancelQueued(HWND Window)
{
    MSG message;
    while (PeekMessageA(&message, Window, HandOffMessage(), HandOffMessage(), PM_REMOVE))
        Deliver(message.lParam, false);
}

} // namespace

HandOffWindow::HandOffWindow()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = HandOffProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass); // fails harmlessly when already registered
    HWND window =
        CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.window = window;
    registry.threadId = GetCurrentThreadId();
}

HandOffWindow::~HandOffWindow()
{
    Registry& registry = TheRegistry();
    HWND window;
    {
        std::lock_guard lock(registry.mutex);
        window = registry.window;
        registry.window = nullptr;
        registry.threadId = 0;
    }
    if (window == nullptr) return;
    CancelQueued(window);
    DestroyWindow(window);
}

bool HandOffWindow::Post(Delivery Routine, unsigned StartedIn)
{
    Registry& registry = TheRegistry();
    auto routine = std::make_unique<Delivery>(std::move(Routine));
    std::lock_guard lock(registry.mutex);
    if (registry.window == nullptr || registry.generation != StartedIn) return false;
    if (!PostMessageA(registry.window, HandOffMessage(), 0, reinterpret_cast<LPARAM>(routine.get()))) return false;
    routine.release(); // the message owns it now
    return true;
}

bool HandOffWindow::IsMainThread()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.window != nullptr && registry.threadId == GetCurrentThreadId();
}

bool HandOffWindow::Exists()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.window != nullptr;
}

void HandOffWindow::Shut()
{
    Registry& registry = TheRegistry();
    HWND window;
    {
        std::lock_guard lock(registry.mutex);
        ++registry.generation;
        window = registry.window;
    }
    if (window != nullptr) CancelQueued(window);
}

unsigned HandOffWindow::Generation()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.generation;
}
