// The shipped window program (no console of its own) ended from outside: the session's end
// (log-off, shut-down) is the orderly end of a termination request, whatever box is up, with a
// failure on standard error; a WM_CLOSE from another program (what taskkill without /f sends) is
// the user's close. The program is driven through its window, as other programs see it.

// before windows.h, whose macros would clash with the form's names
#include "FakeModule.h"
#include "FormFixture.h"
#include "ProbeProcess.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWriteBits =
    std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write;
const std::string kOriginal = "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2398\r\n";
const std::string kUnwritable = "Unable to write to ./kelvara.ini.";

std::string ReadFile(const char* Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ClassOf(HWND Window)
{
    char name[64] = {};
    GetClassNameA(Window, name, sizeof name);
    return name;
}

std::string TextOf(HWND Window)
{
    char text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(Window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return text;
}

struct Search {
    DWORD processId;
    const char* className;
    HWND found;
};

// The top-level window of the program's process with that class, shown or not; nullptr when none.
HWND TopLevel(const ProbeProcess& Program, const char* ClassName)
{
    Search search{DWORD(Program.ProcessId()), ClassName, nullptr};
    EnumWindows(
        [](HWND Window, LPARAM Wanted) {
            auto& s = *reinterpret_cast<Search*>(Wanted);
            DWORD processId = 0;
            GetWindowThreadProcessId(Window, &processId);
            if (processId != s.processId || ClassOf(Window) != s.className) return TRUE;
            s.found = Window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <class Ready> bool WaitUntil(Ready&& IsReady, std::chrono::milliseconds Timeout = 10s)
{
    const auto deadline = Clock::now() + Timeout;
    while (!IsReady()) {
        if (Clock::now() >= deadline) return IsReady();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The text of the program's message box once one is up, else empty.
std::string BoxText(const ProbeProcess& Program)
{
    HWND box = TopLevel(Program, "#32770");
    if (box == nullptr || !IsWindowVisible(box)) return {};
    // The message box keeps its message in the static control numbered 0xFFFF.
    HWND message = GetDlgItem(box, 0xFFFF);
    return message != nullptr ? TextOf(message) : std::string();
}

// The form's children of a class, in z-order.
std::vector<HWND> Children(HWND Form, const char* ClassName)
{
    struct Found {
        const char* className;
        std::vector<HWND> windows;
    } found{ClassName, {}};
    EnumChildWindows(
        Form,
        [](HWND Child, LPARAM Into) {
            auto& f = *reinterpret_cast<Found*>(Into);
            if (lstrcmpiA(ClassOf(Child).c_str(), f.className) == 0) f.windows.push_back(Child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// The left edge of a window on the screen.
LONG LeftOf(HWND Window)
{
    RECT place{};
    GetWindowRect(Window, &place);
    return place.left;
}

// Address and port typed into their boxes (the first two edit boxes from the left in the top row),
// then OPEN pressed, all from outside; the press is posted, since the box it shows would hold the
// sender up.
void PressOpen(HWND Form, uint16_t Port)
{
    RECT client{};
    GetWindowRect(Form, &client);
    std::vector<HWND> topRow;
    for (HWND edit : Children(Form, "Edit")) {
        RECT place{};
        GetWindowRect(edit, &place);
        if (place.top - client.top < 100) topRow.push_back(edit);
    }
    std::sort(topRow.begin(), topRow.end(), [](HWND A, HWND B) { return LeftOf(A) < LeftOf(B); });
    HWND open = nullptr;
    for (HWND button : Children(Form, "Button"))
        if (TextOf(button) == "OPEN") open = button;
    ASSERT_EQ(topRow.size(), 2u);
    ASSERT_NE(open, nullptr);
    DWORD_PTR ignored = 0;
    const std::string portText = std::to_string(Port);
    SendMessageTimeoutA(topRow[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>("127.0.0.1"), SMTO_NORMAL, 5000, &ignored);
    SendMessageTimeoutA(topRow[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(portText.c_str()), SMTO_NORMAL, 5000,
                        &ignored);
    PostMessageA(open, BM_CLICK, 0, 0);
}

// How the request comes.
enum class From { SessionEnd, CloseMessage };

struct Row {
    const char* name;
    From request;
    bool writable;
    // What is done first: "open" towards a refused port, "close" posted (the close's failure box).
    std::string action;
    // The box that action leaves up.
    std::string box;
    // Whether the program ends, and the failure reported on standard error; or the box that the
    // request shows (the user's close, which fails).
    bool ends;
    std::string failure;
    std::string shown;
};

const Row kRows[] = {
    {"SessionEnd_WritableFile", From::SessionEnd, true, "", "", true, "", ""},
    {"SessionEnd_UnwritableFile", From::SessionEnd, false, "", "", true, kUnwritable, ""},
    {"SessionEnd_UnwritableFile_TheClosesFailureUp", From::SessionEnd, false, "close", kUnwritable, true, kUnwritable,
     ""},
    {"SessionEnd_WritableFile_ARefusedOpensBoxUp", From::SessionEnd, true, "open", "server not responding.", true, "",
     ""},
    {"SessionEnd_UnwritableFile_ARefusedOpensBoxUp", From::SessionEnd, false, "open", "server not responding.", true,
     kUnwritable, ""},
    {"CloseMessage_WritableFile", From::CloseMessage, true, "", "", true, "", ""},
    {"CloseMessage_UnwritableFile", From::CloseMessage, false, "", "", false, "", kUnwritable},
    {"CloseMessage_WritableFile_ARefusedOpensBoxUp", From::CloseMessage, true, "open", "server not responding.", true,
     "", ""},
};

class ProgramExit : public ::testing::TestWithParam<Row> {};

TEST_P(ProgramExit, EndsAsTheUserOrTheSessionWould)
{
    const Row& c = GetParam();
    const uint16_t refused = [] {
        const FakeModule gone;
        return gone.Port();
    }();
    ScopedWorkDir dir;
    std::ofstream("kelvara.ini", std::ios::binary) << kOriginal;
    if (!c.writable) std::filesystem::permissions("kelvara.ini", std::filesystem::perms::all & ~kWriteBits);
    ProbeProcess program(KELVARA_PROGRAM);
    HWND form = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        return (form = TopLevel(program, "KelvaraForm")) != nullptr && IsWindowVisible(form);
    })) << "no window";
    if (c.action == "open") ASSERT_NO_FATAL_FAILURE(PressOpen(form, refused));
    if (c.action == "close") PostMessageA(form, WM_CLOSE, 0, 0);
    if (!c.box.empty()) ASSERT_TRUE(WaitUntil([&] { return BoxText(program) == c.box; })) << BoxText(program);

    DWORD_PTR ignored = 0;
    if (c.request == From::SessionEnd) {
        // As the system asks at log-off: it waits for each answer and may end the program after.
        ASSERT_NE(SendMessageTimeoutA(form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &ignored), 0);
        ASSERT_NE(SendMessageTimeoutA(form, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &ignored), 0);
    } else {
        PostMessageA(form, WM_CLOSE, 0, 0);
    }
    const std::string address = c.action == "open" ? "127.0.0.1" : "10.0.0.7";
    const std::string port = c.action == "open" ? std::to_string(refused) : "2398";
    const std::string expected = c.writable ? "[Edits]\r\nEdit1=" + address + "\r\nEdit2=" + port + "\r\n" : kOriginal;
    if (c.request == From::SessionEnd) {
        EXPECT_EQ(ReadFile("kelvara.ini"), expected) << "not written when the request returned";
    }

    if (!c.ends) {
        EXPECT_TRUE(WaitUntil([&] { return BoxText(program) == c.shown; })) << BoxText(program);
        EXPECT_FALSE(program.WaitForExit(0ms)) << "the window did not stay open";
    } else {
        const auto code = program.WaitForExit(c.request == From::SessionEnd ? 1s : 10s);
        ASSERT_TRUE(code) << "still running after the request; standard error: " << program.Stderr();
        EXPECT_EQ(*code, 0);
        const std::string errors = program.Stderr();
        if (c.failure.empty()) {
            EXPECT_EQ(errors.find("Unable"), std::string::npos) << errors;
        } else {
            // Reported once, by the close handler's run on the request.
            EXPECT_NE(errors.find("kelvara: " + c.failure + "\n"), std::string::npos) << errors;
            EXPECT_EQ(errors.find(c.failure), errors.rfind(c.failure)) << errors;
        }
    }
    EXPECT_EQ(ReadFile("kelvara.ini"), expected);
    std::filesystem::permissions("kelvara.ini", kWriteBits, std::filesystem::perm_options::add);
}

void PrintTo(const Row& R, std::ostream* Out) { *Out << R.name; }

INSTANTIATE_TEST_SUITE_P(EachRequestAndState, ProgramExit, ::testing::ValuesIn(kRows),
                         [](const auto& Info) { return std::string(Info.param.name); });

} // namespace
