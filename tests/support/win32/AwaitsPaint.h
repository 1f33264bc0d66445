#pragma once
// Whether a window, maybe another process's, still waits for a paint: it or one of its visible
// descendants has an update region. What "painted" means to the start-up timer and to the
// end-to-end tools alike. Any thread.

#include <windows.h>

inline bool AwaitsPaint(HWND Window)
{
    bool waiting = GetUpdateRect(Window, nullptr, FALSE) != FALSE;
    if (!waiting)
        EnumChildWindows(
            Window,
            [](HWND Child, LPARAM Waiting) -> BOOL {
                if (!IsWindowVisible(Child) || !GetUpdateRect(Child, nullptr, FALSE)) return TRUE;
                *reinterpret_cast<bool*>(Waiting) = true;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&waiting));
    return waiting;
}
