/*
 * Drives a form's real Win32 windows as a user would and reads back what they show. Input goes as
 * messages to the controls' own handles, and captions, fonts, tooltips and pixels are read with
 * queries to the same windows. Sent messages return only once the window has handled them, so a
 * press that opens a modal box blocks its caller. AnswerExceptionBox therefore answers the box
 * from a second thread, while RestMouseOn runs the application's own loop until a queued quit ends
 * it. The searches for boxes and tooltips cover one thread's windows, so the calls belong on the
 * thread that created the form.
 */
#include "WindowDriver.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <commctrl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "HandOffWindow.h"
#include "TApplication.h"
#include "win32/OwnedTooltips.h"

using namespace std::chrono_literals;

namespace {

// How long a box with an unexpected caption may stand before AnswerExceptionBox starts closing it.
constexpr auto kBoxWait = 5s;
// The system's dialog class, which message boxes are made of.
constexpr const char* kDialogClass = "#32770";

std::string Text(HWND Window)
{
    // The reported length leaves out the terminating null, but GetWindowTextA writes one: "OK" has
    // length 2, needs 3 bytes, and is cut back to the 2 that were copied.
    std::string text(size_t(GetWindowTextLengthA(Window)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(Window, text.data(), int(text.size()))));
    return text;
}

// Window class names ignore case in Windows, so "Static" must also match "STATIC".
bool IsClass(HWND Window, const char* Name)
{
    std::array<char, 64> name{};
    GetClassNameA(Window, name.data(), int(name.size()));
    return lstrcmpiA(name.data(), Name) == 0;
}

// Captions without their mnemonic marks ("&OK").
std::string Plain(std::string Caption)
{
    std::erase(Caption, '&');
    return Caption;
}

struct BoxSearch {
    const std::string* Caption = nullptr; // nullptr: any box
    HWND Found = nullptr;
};

BOOL CALLBACK FindBox(HWND Window, LPARAM Search)
{
    auto& search = *reinterpret_cast<BoxSearch*>(Search);
    // TRUE goes on with the enumeration and FALSE ends it, so the first match is the one kept.
    if (!IsClass(Window, kDialogClass) || (search.Caption != nullptr && Text(Window) != *search.Caption)) return TRUE;
    search.Found = Window;
    return FALSE;
}

// Looks only at the given thread's windows, so a dialog of another program cannot be taken for the
// test's. Gives nullptr when there is no match.
HWND BoxOf(DWORD Thread, const std::string* Caption)
{
    BoxSearch search{Caption};
    EnumThreadWindows(Thread, FindBox, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

struct BoxReading {
    ExceptionBoxSeen Seen;
    // The visible button with the id IDOK. It stays nullptr when the box has none, and the box is
    // then closed instead of clicked.
    HWND Ok = nullptr;
};

BOOL CALLBACK ReadBoxPart(HWND Part, LPARAM Reading)
{
    auto& reading = *reinterpret_cast<BoxReading*>(Reading);
    if (IsClass(Part, "Static")) {
        // The icon and the message are both static controls; only the type bits of the style tell
        // them apart.
        if ((GetWindowLongPtrA(Part, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(SendMessageA(Part, STM_GETICON, 0, 0));
            // Stock icons are shared and loading one again gives the same handle, so comparing
            // handles is enough.
            reading.Seen.ErrorIcon = icon != nullptr && icon == LoadIconA(nullptr, MAKEINTRESOURCEA(32513));
        } else if (const std::string text = Text(Part); !text.empty()) {
            reading.Seen.Text = text;
        }
    } else if (IsClass(Part, "Button") && IsWindowVisible(Part)) {
        reading.Seen.Buttons.push_back(Plain(Text(Part)));
        if (GetDlgCtrlID(Part) == IDOK) reading.Ok = Part;
    }
    return TRUE;
}

// The thread's keyboard state with the shift keys of Shift held, for as long as it lives.
class HeldShiftKeys {
public:
    // Keys not in Shift are marked as released, not left as they were, so a key that happens to be
    // down cannot change the test's input.
    explicit HeldShiftKeys(TShiftState Shift)
    {
        GetKeyboardState(saved_.data());
        std::array<BYTE, 256> held = saved_;
        const auto hold = [&held](bool Down, std::initializer_list<int> Keys) {
            // The high bit of a key's byte means that it is down.
            for (const int key : Keys) held[size_t(key)] = Down ? 0x80 : 0;
        };
        // The general code and the left key's code are set together, since a reader of the
        // keyboard state may ask for either.
        hold(Shift & ssShift, {VK_SHIFT, VK_LSHIFT});
        hold(Shift & ssCtrl, {VK_CONTROL, VK_LCONTROL});
        hold(Shift & ssAlt, {VK_MENU, VK_LMENU});
        SetKeyboardState(held.data());
    }
    // The keyboard state belongs to the thread, so the object must be destroyed on the thread that
    // made it.
    ~HeldShiftKeys() { SetKeyboardState(saved_.data()); }
    HeldShiftKeys(const HeldShiftKeys&) = delete;
    HeldShiftKeys& operator=(const HeldShiftKeys&) = delete;

private:
    std::array<BYTE, 256> saved_{};
};

// The key message's flags: repeat count one, the key's scan code, the extended-key bit for the
// keypad's Enter, and for a release the previous-state and transition bits.
LPARAM KeyFlags(uint16_t Key, bool Extended, bool Release)
{
    // The scan code sits in bits 16 to 23. For Enter, scan code 0x1C, the result is 0x1C0001
    // before the other bits are added.
    LPARAM flags = 1 | LPARAM(MapVirtualKeyA(Key, MAPVK_VK_TO_VSC) << 16);
    if (Extended) flags |= LPARAM(1) << 24;
    if (Release) flags |= LPARAM(3) << 30;
    return flags;
}

// Delivers a key message as the message loop would: the characters it types are queued behind it.
void Deliver(HWND Window, UINT Message, uint16_t Key, LPARAM Flags)
{
    MSG message{.hwnd = Window, .message = Message, .wParam = Key, .lParam = Flags, .time = GetTickCount(), .pt = {}};
    // Any character is made from the thread's current keyboard state, so the HeldShiftKeys of the
    // caller must still be alive here.
    TranslateMessage(&message);
    DispatchMessageA(&message);
    while (PeekMessageA(&message, Window, WM_CHAR, WM_DEADCHAR, PM_REMOVE)) DispatchMessageA(&message);
}

// A device context held for a scope. A null window gives the whole screen's. Whatever is selected
// into it must be swapped back before it is released.
class WindowDc {
public:
    explicit WindowDc(HWND Window) : window_(Window), dc_(GetDC(Window)) {}
    ~WindowDc() { ReleaseDC(window_, dc_); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

HFONT FontOfWindow(HWND Window)
{
    auto font = reinterpret_cast<HFONT>(SendMessageA(Window, WM_GETFONT, 0, 0));
    // A control that was never given a font answers null and draws with the system font.
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

struct ToolSearch {
    HWND Control = nullptr;
    std::string Text;
};

BOOL CALLBACK FindToolTip(HWND Window, LPARAM Search)
{
    auto& search = *reinterpret_cast<ToolSearch*>(Search);
    if (!IsClass(Window, TOOLTIPS_CLASSA)) return TRUE;
    const auto count = int(SendMessageA(Window, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::array<char, 1024> text{};
        TTTOOLINFOA tool{};
        // The V2 size leaves out the structure's last, reserved field, which older versions of the
        // common controls do not accept.
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.lpszText = text.data();
        if (!SendMessageA(Window, TTM_ENUMTOOLSA, WPARAM(i), reinterpret_cast<LPARAM>(&tool))) continue;
        // With TTF_IDISHWND the id is itself the handle of the control the tool is about;
        // otherwise the tool is an area of the window in hwnd.
        const HWND about = (tool.uFlags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(tool.uId) : tool.hwnd;
        if (about != search.Control) continue;
        // The enumeration has filled in the window and id by which this message finds the tool
        // again.
        SendMessageA(Window, TTM_GETTEXTA, text.size(), reinterpret_cast<LPARAM>(&tool));
        search.Text = text.data();
        return FALSE;
    }
    return TRUE;
}

int CALLBACK NoteFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM Found)
{
    *reinterpret_cast<bool*>(Found) = true;
    // One call proves that the face exists, and zero stops the enumeration.
    return 0;
}

} // namespace

// Runs Show on the calling thread and returns what the first box with that caption displayed, or
// nothing if Show returned without such a box being found.
std::optional<ExceptionBoxSeen> WindowDriver::AnswerExceptionBox(const std::string& Caption,
                                                                 const std::function<void()>& Show)
{
    // Like a user at the screen, another thread looks for the box while this one is inside it; what
    // it asks of the box's windows the box's own message loop answers.
    const DWORD thread = GetCurrentThreadId();
    // Needs no lock: the helper thread writes it, and this thread reads it only after the join.
    std::optional<ExceptionBoxSeen> seen;
    std::atomic<bool> shown{false};
    std::thread user([&] {
        const auto deadline = std::chrono::steady_clock::now() + kBoxWait;
        // Ends when the box has been answered or when Show has come back without one.
        while (!shown) {
            if (HWND box = BoxOf(thread, &Caption)) {
                BoxReading reading;
                reading.Seen.Caption = Text(box);
                EnumChildWindows(box, ReadBoxPart, reinterpret_cast<LPARAM>(&reading));
                seen = reading.Seen;
                if (reading.Ok != nullptr)
                    SendMessageA(reading.Ok, BM_CLICK, 0, 0);
                else
                    PostMessageA(box, WM_CLOSE, 0, 0);
                return;
            }
            // A box with another caption would keep Show from returning and hang the test. Past
            // the deadline it is closed, and the search goes on with the result still empty.
            if (std::chrono::steady_clock::now() > deadline)
                if (HWND other = BoxOf(thread, nullptr)) PostMessageA(other, WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(10ms);
        }
    });
    Show();
    shown = true;
    user.join();
    return seen;
}

// Queues Routine on the hand-off window instead of running it now. It is dropped unrun if the
// window calls back with Deliver false, and a refused post fails the test.
void WindowDriver::Later(std::function<void()> Routine)
{
    const bool queued = HandOffWindow::Post(
        [Routine = std::move(Routine)](bool Deliver) {
            if (Deliver) Routine();
        },
        HandOffWindow::Generation());
    if (!queued) ADD_FAILURE() << "no hand-off window to queue on";
}

// Returns after the click's handler has finished. If the handler shows a modal box, make this call
// inside the Show of AnswerExceptionBox.
void WindowDriver::Click(const TControl* Button) { SendMessageA(Button->Handle(), BM_CLICK, 0, 0); }

// Sends characters only, without key-down or key-up messages; PressKey is for those. A character
// outside the basic plane goes as its two UTF-16 halves.
void WindowDriver::Type(const TControl* Control, const std::u16string& Text)
{
    // The keyboard's character as the system hands it to a window of the Unicode interface.
    for (const char16_t typed : Text) SendMessageW(Control->Handle(), WM_CHAR, WPARAM(typed), 1);
}

void WindowDriver::PressKey(const TControl* Control, uint16_t Key, TShiftState Shift, bool Keypad)
{
    // Must outlive both messages, since handlers and the translation to characters read the
    // modifiers from the keyboard state.
    const HeldShiftKeys held(Shift);
    Deliver(Control->Handle(), WM_KEYDOWN, Key, KeyFlags(Key, Keypad, false));
    Deliver(Control->Handle(), WM_KEYUP, Key, KeyFlags(Key, Keypad, true));
}

void WindowDriver::PressTab(const TForm& Window, bool Forward)
{
    // The dialog manager moves the focus, as in the program's message loop.
    const HeldShiftKeys held(Forward ? 0 : ssShift);
    // Null when no window of this thread has the focus; the key is then addressed to the form
    // itself.
    HWND focus = GetFocus();
    MSG message{.hwnd = focus != nullptr ? focus : Window.Handle(),
                .message = WM_KEYDOWN,
                .wParam = VK_TAB,
                .lParam = KeyFlags(VK_TAB, false, false),
                .time = GetTickCount(),
                .pt = {}};
    IsDialogMessageA(Window.Handle(), &message);
}

// Takes the close button's route: the default handling of SC_CLOSE turns it into a WM_CLOSE.
void WindowDriver::ClickCloseButton(const TForm& Window) { SendMessageA(Window.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }

// Converts to the system's ANSI code page and back, and returns nothing unless the round trip
// gives the same text. A letter that became "?" comes back as "?", so the comparison fails. Empty
// text yields an empty string.
std::optional<std::string> WindowDriver::SystemBytes(const std::u16string& Text)
{
    // wchar_t has 16 bits on Windows, so the UTF-16 units can be read in place.
    const auto* wide = reinterpret_cast<const wchar_t*>(Text.data());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, int(Text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, int(Text.size()), bytes.data(), size, nullptr, nullptr);
    // The system writes a look-alike or a question mark for a character the code page lacks.
    std::wstring back(Text.size() + 1, L'\0');
    // The extra element keeps the buffer size above zero, which would ask for the needed length
    // instead of converting.
    back.resize(size_t(MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, back.data(), int(back.size()))));
    if (back != std::wstring(wide, Text.size())) return std::nullopt;
    return bytes;
}

// CP_ACP follows the system's settings, so callers cannot count on every character having bytes.
bool WindowDriver::SystemCodePageIsAlwaysUtf8() { return false; }

std::string WindowDriver::WindowTitle(const TForm& Window) { return Text(Window.Handle()); }

TitleBarSeen WindowDriver::TitleBar(const TForm& Window)
{
    const LONG_PTR style = GetWindowLongPtrA(Window.Handle(), GWL_STYLE);
    // Each style bit is reported by itself, although Windows draws no minimize or maximize box
    // without the system menu.
    return {.SystemMenu = (style & WS_SYSMENU) != 0,
            .Minimize = (style & WS_MINIMIZEBOX) != 0,
            .Maximize = (style & WS_MAXIMIZEBOX) != 0};
}

bool WindowDriver::WindowShown(const TForm& Window) { return IsWindowVisible(Window.Handle()) != FALSE; }

// Combines two sources: the face and height that were asked for, and the weight and pitch of the
// font the system actually chose. A missing face is therefore still reported by name;
// FaceInstalled tells whether it exists.
FontSeen WindowDriver::FontOf(const TControl* Control)
{
    HWND window = Control->Handle();
    const HFONT font = FontOfWindow(window);
    LOGFONTA asked{};
    GetObjectA(font, sizeof asked, &asked);
    const WindowDc dc(window);
    const HGDIOBJ old = SelectObject(dc.Get(), font);
    TEXTMETRICA made{};
    GetTextMetricsA(dc.Get(), &made);
    SelectObject(dc.Get(), old);
    const int dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    // a negative height is the character height, a positive one the cell's
    const int pixels = asked.lfHeight < 0 ? -asked.lfHeight : int(made.tmHeight - made.tmInternalLeading);
    // A point is 1/72 inch: a height of -11 at 96 pixels per inch gives 11 * 72 / 96 = 8.25,
    // reported as 8 points.
    return {.Face = asked.lfFaceName,
            .Points = int(std::lround(pixels * 72.0 / (dpi > 0 ? dpi : 96))),
            .Bold = made.tmWeight >= FW_BOLD,
            // the flag's name says the opposite of what it means
            .FixedPitch = (made.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0};
}

bool WindowDriver::FaceInstalled(const std::string& Face)
{
    LOGFONTA wanted{};
    // This character set lets fonts of every character set match, so the name alone decides.
    wanted.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters; the zeroed structure supplies the terminator. An empty name
    // would match any font.
    std::strncpy(wanted.lfFaceName, Face.c_str(), LF_FACESIZE - 1);
    bool found = false;
    const WindowDc dc(nullptr);
    EnumFontFamiliesExA(dc.Get(), &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// Measures the caption as a single line, with any "&" counted as a character. The height is the
// font's line height, so it is not zero for an empty caption.
Extent WindowDriver::TextExtent(const TControl* Control)
{
    HWND window = Control->Handle();
    const std::string text = Text(window);
    const WindowDc dc(window);
    // A fresh device context holds the system font, so the control's own must be selected before
    // measuring.
    const HGDIOBJ old = SelectObject(dc.Get(), FontOfWindow(window));
    SIZE size{};
    GetTextExtentPoint32A(dc.Get(), text.c_str(), int(text.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc.Get(), &metrics);
    SelectObject(dc.Get(), old);
    return {int(size.cx), int(metrics.tmHeight)};
}

// True only if nothing of the control is left. In a client area 648 wide, a control from 700 to
// 750 is clipped away, while one from 600 to 700 keeps 48 pixels and is not. Windows lying on top
// are not considered.
bool WindowDriver::ClippedAway(const TControl* Control)
{
    HWND window = Control->Handle();
    if (!IsWindowVisible(window)) return true;
    RECT shown{};
    GetWindowRect(window, &shown);
    // Each parent shows its children only within its client area.
    for (HWND child = window; (GetWindowLongPtrA(child, GWL_STYLE) & WS_CHILD) != 0; child = GetParent(child)) {
        HWND parent = GetParent(child);
        RECT area{};
        GetClientRect(parent, &area);
        // Maps the rectangle as two corner points, so that it is in screen coordinates like the
        // control's.
        MapWindowPoints(parent, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
        IntersectRect(&shown, &shown, &area);
    }
    return IsRectEmpty(&shown) != FALSE;
}

bool WindowDriver::Masked(const TControl* Edit) { return SendMessageA(Edit->Handle(), EM_GETPASSWORDCHAR, 0, 0) != 0; }

// Posts a move to the middle of the control without moving the real pointer, then lets the
// application's loop handle it. The application is found by walking up the owners.
void WindowDriver::RestMouseOn(const TControl* Control)
{
    TApplication* application = nullptr;
    for (TComponent* owner = Control->Owner(); owner != nullptr && application == nullptr; owner = owner->Owner())
        application = dynamic_cast<TApplication*>(owner);
    ASSERT_NE(application, nullptr) << "a control of no application";
    RECT client{};
    GetClientRect(Control->Handle(), &client);
    // The loop takes posted messages in their order: the move, then the end of the loop.
    PostMessageA(Control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(client.right / 2, client.bottom / 2));
    Later([] { PostQuitMessage(0); });
    application->Run();
}

// Empty when no tooltip window of the calling thread has a tool for the control.
std::string WindowDriver::ToolTip(const TControl* Control)
{
    ToolSearch search{Control->Handle(), {}};
    EnumThreadWindows(GetCurrentThreadId(), FindToolTip, reinterpret_cast<LPARAM>(&search));
    return search.Text;
}

// Maps control names to tooltip texts and checks on the way that each tool belongs to one of Names
// and appears once. Names without a tool are absent from the result.
std::map<std::string, std::string> WindowDriver::ToolTips(const TForm& Window, const std::vector<const char*>& Names)
{
    std::map<HWND, std::string> names;
    for (const char* name : Names) names[dynamic_cast<TControl*>(Window.FindComponent(name))->Handle()] = name;
    std::map<std::string, std::string> shown;
    const std::vector<HWND> windows = OwnedTooltips(Window.Handle(), false);
    EXPECT_LE(windows.size(), 1u) << "one tooltip window for the whole form";
    for (HWND tooltip : windows) {
        const auto count = int(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[1024] = {};
            TTTOOLINFOA tool{};
            tool.cbSize = TTTOOLINFOA_V2_SIZE;
            tool.lpszText = text;
            EXPECT_TRUE(SendMessageA(tooltip, TTM_ENUMTOOLSA, WPARAM(i), reinterpret_cast<LPARAM>(&tool)));
            EXPECT_TRUE(tool.uFlags & TTF_IDISHWND);
            SendMessageA(tooltip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
            const auto name = names.find(reinterpret_cast<HWND>(tool.uId));
            EXPECT_NE(name, names.end()) << "a tool that is none of the controls";
            if (name == names.end()) continue;
            EXPECT_EQ(shown.count(name->second), 0u) << name->second << " twice";
            shown[name->second] = text;
        }
    }
    return shown;
}

// True if either bar's style bit is set.
bool WindowDriver::HasScrollBars(const TControl* Control)
{
    return (GetWindowLongPtrA(Control->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
}

// Has the control draw itself into a bitmap in memory, so windows covering it on the screen do not
// matter.
Picture WindowDriver::Paint(const TControl* Control)
{
    HWND window = Control->Handle();
    RECT client{};
    GetClientRect(window, &client);
    Picture picture{int(client.right), int(client.bottom), {}};
    BITMAPINFO format{};
    format.bmiHeader = {.biSize = sizeof format.bmiHeader,
                        .biWidth = picture.Width,
                        .biHeight = -picture.Height, // top row first
                        .biPlanes = 1,
                        .biBitCount = 32,
                        .biCompression = BI_RGB,
                        .biSizeImage = 0,
                        .biXPelsPerMeter = 0,
                        .biYPelsPerMeter = 0,
                        .biClrUsed = 0,
                        .biClrImportant = 0};
    const WindowDc screen(window);
    // Points into the bitmap's own memory, so the pixels must be copied out before the bitmap is
    // deleted.
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen.Get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen.Get());
    const HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    // GDI may hold drawing calls back in a batch; they must be carried out before the memory is
    // read directly.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // Rows of 32-bit pixels have no padding, so one index runs through the picture: x + y * Width.
    // The mask drops the unused top byte and leaves 0xRRGGBB.
    for (size_t i = 0; i < size_t(picture.Width) * size_t(picture.Height); ++i)
        picture.Pixels.push_back(pixels[i] & 0xFFFFFFu);
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return picture;
}

// With a count of zero and no array, the message only returns the number of parts.
int WindowDriver::StatusPanelCount(const TControl* Bar) { return int(SendMessageA(Bar->Handle(), SB_GETPARTS, 0, 0)); }

std::string WindowDriver::StatusText(const TControl* Bar, int Panel)
{
    // The low word is the text's length; the high word holds how the text is drawn.
    const auto length = LOWORD(SendMessageA(Bar->Handle(), SB_GETTEXTLENGTHA, WPARAM(Panel), 0));
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(Bar->Handle(), SB_GETTEXTA, WPARAM(Panel), reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}
