// The Windows program under wine against the module simulator on the build machine (wine shares
// its loopback): the window driven from outside as a user drives it, the module's answers read
// from the terminal area, and the settings file the program writes and reads back.

#include <gtest/gtest.h>

#include <oleacc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramWindow.h"
#include "SessionText.h"
#include "win32/OwnedTooltips.h"
#include "win32/TMsaaRead.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

const std::string kCaption = "Conf WIFI  for Torvane  V1.1   support@kelvara.example    07.04.2015";
constexpr auto kPatience = 10s;
// modsim joins a network 3 s after the station's configuration.
constexpr auto kJoinPatience = 20s;
constexpr auto kPollInterval = 100ms;

std::string ReadFile(const std::filesystem::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

template <class Ready> bool WaitUntil(Ready&& IsReady, std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    while (!IsReady()) {
        if (Clock::now() >= deadline) return IsReady();
        Sleep(10);
    }
    return true;
}

// Terminal text with every line end as one line feed, framed by line feeds: the lines are
// joined by CR LF, and a block that held several lines keeps its carriage returns inside.
std::string Lines(std::string_view Text)
{
    std::string lines = "\n";
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
        lines += Text[i] == '\r' ? '\n' : Text[i];
    }
    return lines + '\n';
}

class ProgramSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator's fixture leaves its port and log in the test's working directory.
        port = ReadFile("modsim.port");
        while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
        ASSERT_FALSE(port.empty()) << "no modsim.port in " << std::filesystem::current_path();
        workDir = std::filesystem::current_path() / "program";
        std::filesystem::remove_all(workDir);
        std::filesystem::create_directory(workDir);
    }

    void Start()
    {
        program = std::make_unique<ProgramWindow>(KELVARA_PROGRAM, workDir, kCaption);
        ASSERT_NE(program->Window(), nullptr) << "no window with the caption " << kCaption;
        terminal = program->Control("KelvaraTerminal");
        ASSERT_NE(terminal, nullptr);
        edits = program->EditBoxes();
        ASSERT_GE(edits.size(), 4u);
    }

    void Press(const std::string& Caption)
    {
        HWND button = program->Button(Caption);
        ASSERT_NE(button, nullptr) << "no button " << Caption;
        ASSERT_TRUE(program->Click(button)) << Caption << " did not return; box: " << program->MessageBoxText();
        ASSERT_EQ(program->MessageBoxText(), "");
    }

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(Press("OPEN"));
        EXPECT_TRUE(WaitUntil([&] { return program->Status() == "Connect"; }, kPatience)) << program->Status();
    }

    std::string Terminal() const { return program->Text(terminal); }

    // Presses GetIP and waits for the module's prompt after the answer; the lines that came.
    std::string GetIp()
    {
        const size_t from = Terminal().size();
        Press("GetIP");
        const auto answer = [&] { return Lines(Terminal().substr(std::min(from, Terminal().size()))); };
        EXPECT_TRUE(WaitUntil([&] { return answer().find('>') != std::string::npos; }, kPatience)) << answer();
        return answer();
    }

    // Presses GetIP until the answer holds Shown; false if Timeout passes first.
    bool PollGetIpUntil(const std::string& Shown, std::chrono::milliseconds Timeout)
    {
        const auto deadline = Clock::now() + Timeout;
        while (Clock::now() < deadline) {
            if (GetIp().find(Shown) != std::string::npos) return true;
            Sleep(DWORD(kPollInterval.count()));
        }
        return false;
    }

    std::string port;
    std::filesystem::path workDir;
    std::unique_ptr<ProgramWindow> program;
    HWND terminal = nullptr;
    std::vector<HWND> edits;
};

TEST_F(ProgramSession, GetIpBeforeAndAfterSetStaThenTheSettingsWrittenAndReadBack)
{
    SCOPED_TRACE("first run: no settings file yet");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(program->Text(edits[0]), "192.168.4.1");
    EXPECT_EQ(program->Text(edits[1]), "23");
    EXPECT_NE(GetWindowLongA(edits[3], GWL_STYLE) & ES_PASSWORD, 0) << "the station's password box is not masked";
    EXPECT_EQ(program->Status(), "Disconnect");

    program->SetText(edits[0], "127.0.0.1");
    program->SetText(edits[1], port);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_NE(GetIp().find(kNilLine), std::string::npos) << Terminal();

    program->SetText(edits[2], "HomeNet");
    program->SetText(edits[3], "secret123");
    const size_t from = Terminal().size();
    // The click returns once SET STA's pauses and sends are over; both commands get a prompt.
    ASSERT_NO_FATAL_FAILURE(Press("SET STA"));
    const auto answers = [&] { return Lines(Terminal().substr(std::min(from, Terminal().size()))); };
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(answers(), ">") >= 2; }, kPatience)) << answers();
    EXPECT_EQ(answers().find("stdin:"), std::string::npos) << answers();
    EXPECT_NE(ReadFile("modsim.log").find(StaConfigLogLine("HomeNet", "secret123")), std::string::npos)
        << ReadFile("modsim.log");
    EXPECT_TRUE(PollGetIpUntil(kAddressLine, kJoinPatience)) << Terminal();

    EXPECT_EQ(program->Close(kPatience), 0);
    const std::string written = "[Edits]\r\nEdit1=127.0.0.1\r\nEdit2=" + port + "\r\n";
    EXPECT_EQ(ReadFile(workDir / "kelvara.ini"), written);

    SCOPED_TRACE("second run: the settings file the first one wrote");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(program->Text(edits[0]), "127.0.0.1");
    EXPECT_EQ(program->Text(edits[1]), port);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The module stays on the network it joined from one connection to the next.
    EXPECT_NE(GetIp().find(kAddressLine), std::string::npos) << Terminal();
    EXPECT_EQ(program->Close(kPatience), 0);
    EXPECT_EQ(ReadFile(workDir / "kelvara.ini"), written);
}

// The program's own loop tells its tooltip what the mouse does: resting on the address box
// shows the box's tip.
TEST_F(ProgramSession, TheMouseRestingOnTheAddressBoxShowsItsTip)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Other suites' windows share the virtual screen: this one goes above them.
    SetWindowPos(program->Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT box{};
    ASSERT_TRUE(GetWindowRect(edits[0], &box));
    const POINT centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    ASSERT_EQ(WindowFromPoint(centre), edits[0]) << "the address box is not under its own centre";
    EXPECT_TRUE(OwnedTooltips(program->Window(), true).empty());
    // Two moves, so that the box sees the pointer move over it, not only arrive. The form makes its
    // tooltip window on the first mouse message it takes: the second move follows that.
    SetCursorPos(centre.x - 2, centre.y);
    ASSERT_TRUE(WaitUntil([&] { return !OwnedTooltips(program->Window(), false).empty(); }, kPatience))
        << "the first move did not reach the program";
    SetCursorPos(centre.x, centre.y);
    EXPECT_TRUE(WaitUntil([&] { return !OwnedTooltips(program->Window(), true).empty(); }, kPatience))
        << "no tip shown";
    EXPECT_EQ(program->Close(kPatience), 0);
}

// A screen reader in another process hears the boxes by their labels' words and reads the
// module's answer from the terminal area.
TEST_F(ProgramSession, AScreenReaderOutsideReadsTheBoxNamesAndTheModuleAnswer)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<std::wstring> names = {L"IP", L"PORT", L"NAME STA", L"PASSWORD STA"};
    for (size_t i = 0; i < names.size(); ++i) {
        const TMsaaRead box = ReadMsaa(edits[i]);
        ASSERT_TRUE(box.found) << "box " << i;
        EXPECT_TRUE(box.name == names[i]) << "box " << i;
        EXPECT_EQ(box.role, ROLE_SYSTEM_TEXT) << "box " << i;
    }
    program->SetText(edits[0], "127.0.0.1");
    program->SetText(edits[1], port);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The simulator's answer depends on the tests before (joined or not); the reader hears it all.
    const std::string answer = GetIp();
    const TMsaaRead area = ReadMsaa(terminal);
    ASSERT_TRUE(area.found);
    EXPECT_TRUE(area.name == L"Module output");
    EXPECT_EQ(area.role, ROLE_SYSTEM_TEXT);
    // The reader gets a control character as its control picture (U+240D for a carriage return).
    std::string value;
    for (const wchar_t c : area.value) value += c < 0x80 ? char(c) : c >= 0x2400 && c < 0x2420 ? char(c - 0x2400) : '?';
    EXPECT_EQ(value, Terminal());
    EXPECT_NE(Lines(value).find(answer), std::string::npos) << value;
    EXPECT_EQ(program->Close(kPatience), 0);
    CoUninitialize();
}

} // namespace
