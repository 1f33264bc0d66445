// The baseline of the start-up benchmark: a bare window of the program's size and border (a
// 648x340 client area at 334,95, single fixed border, system menu, minimise box), nothing in it.
// It is a Windows program of the same kind as kelvara.exe: it carries the same application
// manifest (the current common controls, per-monitor DPI awareness), so the system loads the same
// parts for both (the themed controls and what they need), and only the window's own work differs.

#include <windows.h>

namespace {

LRESULT CALLBACK BareProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    if (Message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(Window, Message, WParam, LParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int Show)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = BareProc;
    windowClass.hInstance = Instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "BareWindow";
    if (!RegisterClassExA(&windowClass)) return 1;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{334, 95, 334 + 648, 95 + 340};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExA(0, "BareWindow", "bare window", style, 334, 95, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, Instance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, Show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
