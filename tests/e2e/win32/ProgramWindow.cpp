/*
 * Starts a program as a child process, finds its main window by process id and caption, and works
 * its controls through window messages. The constructor fills the process handles and the window
 * handle that the other methods rest on. Lookups go through one list of child windows, filtered by
 * class, caption or position, and hand back handles that the caller passes to the text and click
 * methods. Those messages carry a timeout, so a hung program yields an empty text or false instead
 * of blocking the test. Closing asks for a normal end, and the destructor ends by force whatever
 * still runs.
 */
#include "ProgramWindow.h"

#include <algorithm>
#include <utility>

#include "AwaitsPaint.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartPatience = std::chrono::seconds(30);
// A handler of the program may pause for a few seconds (SET STA's pauses).
constexpr UINT kAnswerPatienceMs = 20000;

// Under wine a path of the build machine names a file through one of wine's drives; the system
// alone does not know that mapping.
std::wstring SystemPath(const std::string& Path)
{
    using DosName = LPWSTR(CDECL*)(LPCSTR);
    // Looked up at run time because only wine's kernel32 exports it; elsewhere the pointer is null
    // and the path is used as given.
    const auto dosName = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (dosName != nullptr && !Path.empty() && Path.front() == '/') {
        if (LPWSTR name = dosName(Path.c_str())) {
            std::wstring converted(name);
            // The name comes from the process heap, so it is freed there, after the copy is made.
            HeapFree(GetProcessHeap(), 0, name);
            return converted;
        }
    }
    return std::wstring(Path.begin(), Path.end());
}

std::string ClassOf(HWND Window)
{
    char name[256] = {};
    GetClassNameA(Window, name, sizeof name);
    return name;
}

// Window class names ignore case in Windows, so "Edit" and "EDIT" must count as the same class.
bool SameClass(HWND Window, const std::string& ClassName)
{
    return lstrcmpiA(ClassOf(Window).c_str(), ClassName.c_str()) == 0;
}

// Carries the criteria into the EnumWindows callback and the result out; found must start as null,
// since callers read null as no match.
struct TopLevelSearch {
    DWORD processId;
    std::string caption;
    std::string className; // when set, the window's class instead of its caption
    HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND Window, LPARAM Search)
{
    auto& search = *reinterpret_cast<TopLevelSearch*>(Search);
    DWORD processId = 0;
    GetWindowThreadProcessId(Window, &processId);
    // The process id keeps out another program's window with the same caption, and a window still
    // hidden is passed over until a later poll.
    if (processId != search.processId || !IsWindowVisible(Window)) return TRUE;
    char caption[512] = {};
    GetWindowTextA(Window, caption, sizeof caption);
    const bool match = search.className.empty() ? search.caption == caption : SameClass(Window, search.className);
    if (!match) return TRUE;
    search.found = Window;
    // FALSE ends the enumeration, so the first match is the one kept.
    return FALSE;
}

BOOL CALLBACK CollectChild(HWND Window, LPARAM Children)
{
    reinterpret_cast<std::vector<HWND>*>(Children)->push_back(Window);
    return TRUE;
}

} // namespace

ProgramWindow::ProgramWindow(const std::string& Program, const std::filesystem::path& WorkDir,
                             const std::string& Caption)
{
    const std::wstring program = SystemPath(Program);
    // Quoted so that a path with spaces stays one argument, and held in a writable string because
    // CreateProcessW may modify the command line.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        WorkDir.wstring().c_str(), &startup, &process_))
        return;
    const auto deadline = Clock::now() + kStartPatience;
    TopLevelSearch search{process_.dwProcessId, Caption, {}, nullptr};
    // The 10 ms wait on the process is also the pause between polls, and it ends the loop early if
    // the program exits before showing its window.
    while (search.found == nullptr && Clock::now() < deadline &&
           WaitForSingleObject(process_.hProcess, 10) == WAIT_TIMEOUT)
        EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    window_ = search.found;
}

ProgramWindow::~ProgramWindow()
{
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        // TerminateProcess only starts the ending; this wait makes sure the process is gone before
        // the destructor returns.
        WaitForSingleObject(process_.hProcess, INFINITE);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::vector<HWND> ProgramWindow::Children() const
{
    std::vector<HWND> children;
    // With a null parent EnumChildWindows would list the desktop's top-level windows, hence the
    // check. It descends into nested children too, so controls inside group boxes are found.
    if (window_ != nullptr) EnumChildWindows(window_, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

HWND ProgramWindow::Button(const std::string& Caption) const
{
    for (HWND child : Children()) {
        // The button type is a number in the low bits, not a flag, so it is masked and compared
        // whole: a default push button (1) shares a bit with BS_GROUPBOX (7).
        const bool groupBox = (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
        if (SameClass(child, "Button") && !groupBox && Text(child) == Caption) return child;
    }
    return nullptr;
}

std::vector<HWND> ProgramWindow::EditBoxes() const
{
    std::vector<std::pair<POINT, HWND>> boxes;
    for (HWND child : Children()) {
        if (!SameClass(child, "Edit")) continue;
        RECT place;
        GetWindowRect(child, &place);
        boxes.push_back({POINT{place.left, place.top}, child});
    }
    // Boxes at (200,10), (20,40) and (20,10) come out as (20,10), (200,10), (20,40); tops must be
    // equal to count as one row.
    std::sort(boxes.begin(), boxes.end(), [](const auto& A, const auto& B) {
        return A.first.y != B.first.y ? A.first.y < B.first.y : A.first.x < B.first.x;
    });
    std::vector<HWND> ordered;
    for (const auto& box : boxes) ordered.push_back(box.second);
    return ordered;
}

HWND ProgramWindow::Control(const std::string& ClassName) const
{
    for (HWND child : Children())
        if (SameClass(child, ClassName)) return child;
    return nullptr;
}

std::string ProgramWindow::Status() const
{
    // Each panel's text is kept by a hidden child of the bar whose number is the panel's.
    HWND bar = Control("msctls_statusbar32");
    HWND firstPanel = bar ? GetDlgItem(bar, 0) : nullptr;
    return firstPanel ? Text(firstPanel) : std::string();
}

std::string ProgramWindow::MessageBoxText() const
{
    TopLevelSearch search{process_.dwProcessId, {}, "#32770", nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return {};
    // The message box keeps its message in the static control numbered 0xFFFF.
    HWND message = GetDlgItem(search.found, 0xFFFF);
    // The separator is there even when title and message are blank, so an empty result means that
    // no box was found.
    return Text(search.found) + ": " + (message ? Text(message) : std::string());
}

// Sends the messages itself because GetWindowText does not read a control's text in another
// process.
std::string ProgramWindow::Text(HWND Control) const
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(Control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kAnswerPatienceMs, &length)) return {};
    // WM_GETTEXT counts the terminating zero in the buffer size: a length of 5 needs 6 characters.
    std::string text(size_t(length) + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(Control, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_NORMAL, kAnswerPatienceMs, &copied))
        return {};
    // The text can change between the two messages: if 10 characters were announced and 4 copied,
    // the result is cut to 4.
    text.resize(std::min(size_t(copied), size_t(length)));
    return text;
}

void ProgramWindow::SetText(HWND Control, const std::string& Text) const
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(Control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str()), SMTO_NORMAL, kAnswerPatienceMs,
                        &ignored);
}

// BM_CLICK returns after the handler does, so a handler held up by a modal message box makes this
// false once the timeout passes. A null handle, as from a failed Button lookup, gives false at
// once.
bool ProgramWindow::Click(HWND Button) const
{
    DWORD_PTR ignored = 0;
    return Button != nullptr &&
           SendMessageTimeoutA(Button, BM_CLICK, 0, 0, SMTO_NORMAL, kAnswerPatienceMs, &ignored) != 0;
}

bool ProgramWindow::WaitUntilPainted(std::chrono::milliseconds Timeout) const
{
    const auto deadline = Clock::now() + Timeout;
    while (window_ != nullptr) {
        // Checked before the deadline, so even a zero timeout gets one look.
        if (!AwaitsPaint(window_)) return true;
        if (Clock::now() >= deadline) return false;
        Sleep(10);
    }
    return false;
}

int ProgramWindow::Close(std::chrono::milliseconds Timeout)
{
    if (window_ == nullptr) return -1;
    // Posted, not sent, so the wait below on the process is what limits the time. If it runs out,
    // the program is left running for the destructor.
    PostMessageA(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, DWORD(Timeout.count())) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return int(code);
}
