// The keyboard focus comes back to the control that had it whenever the window is active again:
// after an exception box, answered with the keyboard, and after the user was in another window.

// before windows.h, whose macros would clash with the form's names
#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

using namespace std::chrono_literals;

namespace {

std::string ClassOf(HWND Window)
{
    char name[64] = {};
    GetClassNameA(Window, name, sizeof name);
    return name;
}

// The system's message box of Thread, or nullptr.
HWND BoxOf(DWORD Thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        Thread,
        [](HWND Window, LPARAM Found) {
            if (ClassOf(Window) != "#32770") return TRUE;
            *reinterpret_cast<HWND*>(Found) = Window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs Show, which puts up a message box; meanwhile, like a user at the keyboard, presses Enter
// in the box. The box's message, or nothing when no box came up within 5 s.
std::optional<std::string> AnswerBoxWithEnter(const std::function<void()>& Show)
{
    const DWORD thread = GetCurrentThreadId();
    std::optional<std::string> seen;
    std::atomic<bool> shown{false};
    std::thread user([&] {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            HWND box = BoxOf(thread);
            // The key goes to the box's control with the focus, as the keyboard's would.
            if (box != nullptr && GetGUIThreadInfo(thread, &gui) && gui.hwndFocus != nullptr &&
                GetAncestor(gui.hwndFocus, GA_ROOT) == box) {
                char text[256] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text); // the box's message
                seen = text;
                PostMessageA(gui.hwndFocus, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageA(gui.hwndFocus, WM_KEYUP, VK_RETURN, LPARAM(1 | (3u << 30)));
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    });
    Show();
    shown = true;
    user.join();
    return seen;
}

// A key pressed wherever the keyboard focus is, handled as the program's message loop does.
void PressKeyInFocus(const TForm& Window, WPARAM Key)
{
    HWND focus = GetFocus();
    for (const UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG key{.hwnd = focus != nullptr ? focus : Window.Handle(),
                .message = message,
                .wParam = Key,
                .lParam = LPARAM(message == WM_KEYUP ? 1 | (3u << 30) : 1),
                .time = GetTickCount(),
                .pt = {}};
        if (!IsDialogMessageW(Window.Handle(), &key)) {
            TranslateMessage(&key);
            DispatchMessageW(&key);
        }
    }
}

using KeyboardFocus = FormFixture;

TEST_F(KeyboardFocus, ComesBackToOpenAfterItsBoxSoThatSpacePressesItAgain)
{
    const uint16_t refused = [] {
        const FakeModule gone;
        return gone.Port();
    }();
    application->OnException = nullptr; // the real box
    CreateForm();
    Form1->Edit1->SetText("127.0.0.1");
    Form1->Edit2->SetText(std::to_string(refused));
    ASSERT_TRUE(Form1->Button1->Focused());
    for (const int press : {1, 2, 3}) {
        SCOPED_TRACE("press " + std::to_string(press));
        const auto box = AnswerBoxWithEnter([] { PressKeyInFocus(*Form1, VK_SPACE); });
        ASSERT_TRUE(box.has_value()) << "Space did not press OPEN";
        EXPECT_EQ(*box, "server not responding.");
        EXPECT_TRUE(ProcessEventsUntil([] { return Form1->Button1->Focused(); })) << "focus on " << GetFocus();
    }
}

TEST_F(KeyboardFocus, ComesBackToTheControlThatHadItAfterAnotherWindow)
{
    CreateForm();
    // Another program's window, gone with the test.
    const std::unique_ptr<std::remove_pointer_t<HWND>, decltype(&DestroyWindow)> another(
        CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                        nullptr, nullptr, nullptr),
        &DestroyWindow);
    HWND other = another.get();
    ASSERT_NE(other, nullptr);
    for (TControl* control : {static_cast<TControl*>(Form1->Edit3), static_cast<TControl*>(Form1->Button6)}) {
        SCOPED_TRACE(control->Name());
        control->SetFocus();
        ASSERT_TRUE(control->Focused());
        SetActiveWindow(other);
        ASSERT_TRUE(ProcessEventsUntil([&] { return GetActiveWindow() == other; }));
        SetActiveWindow(Form1->Handle());
        EXPECT_TRUE(ProcessEventsUntil([&] { return control->Focused(); })) << "focus on " << GetFocus();
    }
}

} // namespace
