// What a screen reader learns of the window through MSAA, read as a client does
// (AccessibleObjectFromWindow): each control's name, role, value and states; the terminal area's
// text after a received block and the events that tell of new text and of a new status; the
// focus mark that Tab shows.

// before windows.h, whose macros would clash with the form's names
#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "WindowDriver.h"
#include "win32/TMsaaRead.h"

#include <windows.h>

#include <oleacc.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::wstring Wide(const std::string& Text)
{
    std::wstring wide(Text.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(CP_ACP, 0, Text.data(), int(Text.size()), wide.data(), int(wide.size()))));
    return wide;
}

std::string Narrow(const std::wstring& Text)
{
    std::string out;
    for (const wchar_t c : Text) out += c < 0x80 ? char(c) : '?';
    return out;
}

// The terminal area's lines as it shows them: a control character as its control picture, joined
// by CR LF, and the empty line typing goes on.
std::wstring Shown(const std::vector<std::string>& Lines)
{
    std::wstring shown;
    for (const std::string& line : Lines) {
        // a tab as the space it is, any other control character as its picture
        for (wchar_t c : Wide(line))
            shown += c == L'\t' ? c : c < 0x20 ? wchar_t(0x2400 + c) : c == 0x7F ? wchar_t(0x2421) : c;
        shown += L"\r\n";
    }
    return shown;
}

// Counts the events of one kind that the system raises for one window's client area, delivered
// to this thread through its message loop, as to a screen reader in another process.
class EventCounter {
public:
    EventCounter(DWORD Event, HWND Window) : window_(Window)
    {
        Current() = this;
        hook_ = SetWinEventHook(Event, Event, nullptr, Hook, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    }
    ~EventCounter()
    {
        if (hook_ != nullptr) UnhookWinEvent(hook_);
        Current() = nullptr;
    }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;

    bool Hooked() const { return hook_ != nullptr; }
    int Count() const { return count_; }

private:
    static EventCounter*& Current()
    {
        static EventCounter* current = nullptr;
        return current;
    }
    static void CALLBACK Hook(HWINEVENTHOOK, DWORD, HWND Window, LONG Object, LONG Child, DWORD, DWORD)
    {
        EventCounter* counter = Current();
        if (counter != nullptr && Window == counter->window_ && Object == OBJID_CLIENT && Child == CHILDID_SELF)
            ++counter->count_;
    }

    HWND window_;
    HWINEVENTHOOK hook_ = nullptr;
    int count_ = 0;
};

class Accessibility : public FormFixture {
protected:
    Accessibility() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Accessibility() override { CoUninitialize(); }
};

constexpr long kHidden = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;

struct ControlCase {
    const char* control;
    std::function<TControl*(TForm1&)> of;
    std::wstring name;
    long role;
    // Nothing: the value is withheld.
    std::optional<std::wstring> value;
    long statesSet;
    long statesClear;
};

TEST_F(Accessibility, EveryControlHasItsNameRoleValueAndStates)
{
    TForm1& form = CreateForm();
    form.Edit1->SetText("127.0.0.1");
    form.Edit2->SetText("2323");
    form.Edit3->SetText("HomeNet");
    form.Edit4->SetText("secret123");
    form.Edit6->SetText("123456789012");
    const std::vector<ControlCase> cases = {
        {"Edit1", [](TForm1& f) { return f.Edit1; }, L"IP", ROLE_SYSTEM_TEXT, L"127.0.0.1", STATE_SYSTEM_FOCUSABLE,
         kHidden | STATE_SYSTEM_PROTECTED},
        {"Edit2", [](TForm1& f) { return f.Edit2; }, L"PORT", ROLE_SYSTEM_TEXT, L"2323", STATE_SYSTEM_FOCUSABLE,
         kHidden | STATE_SYSTEM_PROTECTED},
        {"Edit3", [](TForm1& f) { return f.Edit3; }, L"NAME STA", ROLE_SYSTEM_TEXT, L"HomeNet", STATE_SYSTEM_FOCUSABLE,
         kHidden | STATE_SYSTEM_PROTECTED},
        {"Edit4", [](TForm1& f) { return f.Edit4; }, L"PASSWORD STA", ROLE_SYSTEM_TEXT, std::nullopt,
         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_PROTECTED, kHidden},
        // The access-point row lies below its group box's lower edge.
        {"Edit5", [](TForm1& f) { return f.Edit5; }, L"NAME AP", ROLE_SYSTEM_TEXT, L"", kHidden,
         STATE_SYSTEM_FOCUSABLE},
        {"Edit6", [](TForm1& f) { return f.Edit6; }, L"PASSWORD AP", ROLE_SYSTEM_TEXT, std::nullopt,
         kHidden | STATE_SYSTEM_PROTECTED, STATE_SYSTEM_FOCUSABLE},
        {"Button1", [](TForm1& f) { return f.Button1; }, L"OPEN", ROLE_SYSTEM_PUSHBUTTON, L"", STATE_SYSTEM_FOCUSABLE,
         kHidden},
        {"Button2", [](TForm1& f) { return f.Button2; }, L"GetIP", ROLE_SYSTEM_PUSHBUTTON, L"", STATE_SYSTEM_FOCUSABLE,
         kHidden},
        {"Button6", [](TForm1& f) { return f.Button6; }, L"SET STA", ROLE_SYSTEM_PUSHBUTTON, L"",
         STATE_SYSTEM_FOCUSABLE, kHidden},
        {"Button3", [](TForm1& f) { return f.Button3; }, L"Heap", ROLE_SYSTEM_PUSHBUTTON, L"", STATE_SYSTEM_INVISIBLE,
         STATE_SYSTEM_FOCUSABLE},
        {"Button7", [](TForm1& f) { return f.Button7; }, L"SET AP", ROLE_SYSTEM_PUSHBUTTON, L"", STATE_SYSTEM_INVISIBLE,
         STATE_SYSTEM_FOCUSABLE},
        {"Button11", [](TForm1& f) { return f.Button11; }, L"FlashID", ROLE_SYSTEM_PUSHBUTTON, L"",
         STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_FOCUSABLE},
        {"GroupBox2", [](TForm1& f) { return f.GroupBox2; }, L"Setting", ROLE_SYSTEM_GROUPING, L"", 0, kHidden},
        {"Label1", [](TForm1& f) { return f.Label1; }, L"IP:", ROLE_SYSTEM_STATICTEXT, L"", 0, kHidden},
        {"Label4", [](TForm1& f) { return f.Label4; },
         L"NAME AP                                                    PASSWORD  AP", ROLE_SYSTEM_STATICTEXT, L"",
         kHidden, 0},
        // Disabled as the program keeps it: read through a reader's review commands.
        {"Memo1", [](TForm1& f) { return f.Memo1; }, L"Module output", ROLE_SYSTEM_TEXT, Shown(Lines()),
         STATE_SYSTEM_READONLY | STATE_SYSTEM_UNAVAILABLE, kHidden | STATE_SYSTEM_FOCUSED},
        {"StatusBar1", [](TForm1& f) { return f.StatusBar1; }, L"Disconnect", ROLE_SYSTEM_STATUSBAR, L"", 0, kHidden},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.control);
        const TMsaaRead read = ReadMsaa(c.of(form)->Handle());
        ASSERT_TRUE(read.found);
        EXPECT_EQ(Narrow(read.name), Narrow(c.name));
        EXPECT_EQ(read.role, c.role);
        if (c.value) {
            EXPECT_EQ(Narrow(read.value), Narrow(*c.value));
        } else {
            EXPECT_TRUE(FAILED(read.valueResult) || read.value.empty()) << Narrow(read.value);
            for (const std::wstring& text : {read.name, read.value, read.description}) {
                EXPECT_EQ(text.find(L"secret123"), std::wstring::npos);
                EXPECT_EQ(text.find(L"123456789012"), std::wstring::npos);
            }
        }
        EXPECT_EQ(read.state & c.statesSet, c.statesSet) << std::hex << read.state;
        EXPECT_EQ(read.state & c.statesClear, 0) << std::hex << read.state;
    }
}

int PropertyCount(HWND Window)
{
    int count = 0;
    EnumPropsExW(
        Window,
        [](HWND, LPWSTR, HANDLE, ULONG_PTR Count) -> BOOL {
            ++*reinterpret_cast<int*>(Count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

std::wstring ClassOf(HWND Window)
{
    wchar_t name[64] = {};
    GetClassNameW(Window, name, 64);
    return name;
}

// Answering for a control leaves its window as it was made: the system's Unicode interface where a
// window of its class made the same way has it (an edit box is made Unicode), and no more window
// properties than such a window that nobody answers for (each costs a visit to the window server under wine, on every
// message for the system's subclass chains), so that starting the program costs no more.
TEST_F(Accessibility, AnsweringLeavesEachWindowAsItWasMade)
{
    TForm1& form = CreateForm();
    std::vector<HWND> windows;
    EnumChildWindows(
        form.Handle(),
        [](HWND Child, LPARAM Found) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(Found)->push_back(Child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    ASSERT_FALSE(windows.empty());
    for (HWND window : windows) {
        const std::wstring windowClass = ClassOf(window);
        SCOPED_TRACE(Narrow(windowClass));
        const bool unicode = lstrcmpiW(windowClass.c_str(), L"Edit") == 0;
        HWND plain = unicode ? CreateWindowExW(0, windowClass.c_str(), L"", WS_CHILD, 0, 0, 10, 10, form.Handle(),
                                               nullptr, GetModuleHandleW(nullptr), nullptr)
                             : CreateWindowExA(0, Narrow(windowClass).c_str(), "", WS_CHILD, 0, 0, 10, 10,
                                               form.Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(IsWindowUnicode(window), IsWindowUnicode(plain));
        EXPECT_EQ(PropertyCount(window), PropertyCount(plain));
        DestroyWindow(plain);
    }
}

TEST_F(Accessibility, TerminalValueIsTheLinesAsShownAndEachBlockRaisesAValueChange)
{
    const std::optional<std::string> accented = WindowDriver::SystemBytes(u"Caf\u00e9 r\u00e9seau");
    if (!accented) GTEST_SKIP() << "the system's code page lacks the accented letters";
    FakeModule module;
    CreateForm();
    HWND terminal = Form1->Memo1->Handle();
    const EventCounter changes(EVENT_OBJECT_VALUECHANGE, terminal);
    ASSERT_TRUE(changes.Hooked());
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    const int before = int(Lines().size());
    module.Send("192.168.1.57\t" + *accented + "\r\n> ");
    ASSERT_TRUE(WaitForLines(before + 1));

    const TMsaaRead read = ReadMsaa(terminal);
    EXPECT_EQ(read.value, Shown(Lines()));
    EXPECT_NE(read.value.find(L"192.168.1.57\tCaf\u00e9 r\u00e9seau"), std::wstring::npos);
    EXPECT_EQ(Narrow(read.name), "Module output"); // never the text
    EXPECT_TRUE(ProcessEventsUntil([&] { return changes.Count() >= 1; })) << "no value change";
}

TEST_F(Accessibility, AFloodOfBlocksRaisesFewValueChanges)
{
    CreateForm();
    const EventCounter changes(EVENT_OBJECT_VALUECHANGE, Form1->Memo1->Handle());
    ASSERT_TRUE(changes.Hooked());
    // Blocks handled one after another without the loop between them, as in a flood: one notice
    // at once or at the end of a period already running, and at most one more when it ends.
    for (int i = 0; i < 500; ++i) Form1->Memo1->Lines().Add("block " + std::to_string(i));
    EXPECT_TRUE(ProcessEventsUntil([&] { return changes.Count() >= 1; }));
    ProcessEventsFor(4 * 250ms); // any further notice of the flood shows up meanwhile
    const int flood = changes.Count();
    EXPECT_LE(flood, 2);
    // A block after that is told again, once.
    Form1->Memo1->Lines().Add("after");
    EXPECT_TRUE(ProcessEventsUntil([&] { return changes.Count() > flood; }));
    ProcessEventsFor(4 * 250ms);
    EXPECT_EQ(changes.Count(), flood + 1);
}

TEST_F(Accessibility, StatusLineChangeRaisesANameChangeAndReadsAsTheNewText)
{
    FakeModule module;
    CreateForm();
    HWND bar = Form1->StatusBar1->Handle();
    const EventCounter renamed(EVENT_OBJECT_NAMECHANGE, bar);
    ASSERT_TRUE(renamed.Hooked());
    PressOpen(std::to_string(module.Port()));
    ASSERT_EQ(Status(), "Connect");
    EXPECT_TRUE(ProcessEventsUntil([&] { return renamed.Count() >= 1; })) << "no name change";
    EXPECT_EQ(Narrow(ReadMsaa(bar).name), "Connect");
}

// A button shows the focus mark when Tab brings the focus, and loses it when Tab takes it on.
TEST_F(Accessibility, TabShowsTheFocusMarkOnTheButtonItReaches)
{
    TForm1& form = CreateForm();
    form.Edit2->SetFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return form.Edit2->Focused(); }));
    const Picture before = WindowDriver::Paint(form.Button2);
    WindowDriver::PressTab(form, true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return form.Button2->Focused(); }));
    const Picture focused = WindowDriver::Paint(form.Button2);
    ASSERT_EQ(focused.Pixels.size(), before.Pixels.size());
    EXPECT_NE(focused.Pixels, before.Pixels) << "no focus mark";
    WindowDriver::PressTab(form, true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !form.Button2->Focused(); }));
    EXPECT_EQ(WindowDriver::Paint(form.Button2).Pixels, before.Pixels) << "the mark stayed";
}

} // namespace
