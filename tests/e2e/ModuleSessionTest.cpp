// The window against the modsim program over a real telnet session on loopback: what the user
// sees in the terminal area, and what the module's Lua receives.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "EventLoop.h"
#include "FormFixture.h"
#include "ModsimProcess.h"
#include "SessionText.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 10s;
// Between two GetIP presses while waiting for the module to join a network.
constexpr auto kPollInterval = 100ms;
TButton* ButtonNamed(const char* Name) { return dynamic_cast<TButton*>(Form1->FindComponent(Name)); }

class ModuleSession : public FormFixture {
protected:
    void TearDown() override
    {
        if (module) {
            EXPECT_EQ(module->Stop(), 0) << "the simulator did not end cleanly; its log:\n" << module->Log();
        }
    }

    // Starts the simulator (logging into the test's working directory), creates the window and
    // presses OPEN with the simulator's port.
    void Open(const std::vector<std::string>& Options = {})
    {
        module = std::make_unique<ModsimProcess>(std::filesystem::current_path() / "modsim.log", Options);
        ASSERT_NE(module->Port(), 0) << "announced: " << module->Announcement();
        CreateForm();
        PressOpen(std::to_string(module->Port()));
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        ASSERT_EQ(Status(), "Connect");
        ASSERT_TRUE(Form1->IdTelnet1->IsOpen());
    }

    int LineCount() const { return Form1->Memo1->Lines().Count(); }

    // The terminal area from line From on, every line started and ended by a line feed. A block
    // that held several lines shows as one line with carriage returns inside; those count as
    // line ends here, so answers can be matched whole however the module's output was split.
    std::string Terminal(int From) const
    {
        std::string text = "\n";
        const std::vector<std::string> lines = Lines();
        for (size_t i = size_t(From); i < lines.size(); ++i) {
            std::string line = lines[i];
            std::replace(line.begin(), line.end(), '\r', '\n');
            text += line + '\n';
        }
        return text;
    }

    bool WaitForTerminal(int From, std::string_view Text)
    {
        return ProcessEventsUntil([&] { return Terminal(From).find(Text) != std::string::npos; }, kPatience);
    }

    bool WaitForLog(std::string_view Text)
    {
        return ProcessEventsUntil([&] { return module->Log().find(Text) != std::string::npos; }, kPatience);
    }

    // Presses GetIP and waits for the answer Shown as a line of its own.
    void ExpectGetIp(const std::string& Shown)
    {
        const int from = LineCount();
        Form1->Button2->Click();
        EXPECT_TRUE(WaitForTerminal(from, Shown)) << Terminal(from);
    }

    // Presses GetIP, each time waiting for the module's prompt after the answer, until the answer
    // is Shown; false if Timeout passes first.
    bool PollGetIpUntil(const std::string& Shown, std::chrono::milliseconds Timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + Timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const int from = LineCount();
            Form1->Button2->Click();
            if (!WaitForTerminal(from, ">")) return false;
            if (Terminal(from).find(Shown) != std::string::npos) return true;
            ProcessEventsFor(kPollInterval);
        }
        return false;
    }

    // Types the station's name and password and presses SET STA, then waits for the module's
    // prompts after both commands: only then does the next answer arrive in a block of its own.
    void SetSta(const std::string& Name, const std::string& Password)
    {
        Form1->Edit3->SetText(Name);
        Form1->Edit4->SetText(Password);
        const int from = LineCount();
        Form1->Button6->Click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Occurrences(Terminal(from), ">") >= 2; }, kPatience))
            << Terminal(from);
        EXPECT_EQ(Terminal(from).find("stdin:"), std::string::npos) << Terminal(from);
    }

    std::unique_ptr<ModsimProcess> module;
};

TEST_F(ModuleSession, GetIpShowsNilWhileTheModuleJoinsTheNetworkThenTheAddress)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ExpectGetIp(kNilLine);

    ASSERT_NO_FATAL_FAILURE(SetSta("HomeNet", "secret123"));
    EXPECT_TRUE(WaitForLog(StaConfigLogLine("HomeNet", "secret123"))) << module->Log();
    // SET STA returns 1500 ms after the station command, and the module takes about 3 s to join.
    ExpectGetIp(kNilLine);
    EXPECT_TRUE(WaitForLog("sta.getip: still joining, no address yet\n")) << module->Log();

    EXPECT_TRUE(PollGetIpUntil(kAddressLine, kPatience)) << Terminal(0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ModuleSession, SetStaHandsAwkwardNamesAndPasswordsToLuaByteForByte)
{
    // Quotes and backslashes (one last, before the closing quote), blanks at both ends, control
    // bytes (one followed by a digit that must not join its escape) and UTF-8.
    const std::string name(" Ho\"me\\Net\t\x01"
                           "7 ");
    const std::string password("\"\\ s3cr\xc3\xa9t\x1f"
                               "9\\");
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SetSta(name, password));
    EXPECT_TRUE(WaitForLog(StaConfigLogLine(name, password))) << module->Log();
    // A string left open would swallow the next command: GetIP still gets its own answer (nil,
    // since no such network exists and the module is still trying anyway).
    ExpectGetIp(kNilLine);
    EXPECT_TRUE(boxes.empty());
}

struct Query {
    const char* button;
    std::vector<std::string> shown;
};

TEST_F(ModuleSession, QueryButtonsShowTheModulesAnswers)
{
    // The simulator's default module. The scan's lines come from a callback after the prompt,
    // maybe in the prompt's block, so they are matched without a line start.
    const Query kQueries[] = {
        {"Button3", {"\n40256\n"}},
        {"Button4", {"\ninit.lua size: 245\n", "\nconfig.lua size: 88\n"}},
        {"Button5",
         {"HomeNet : 3,-67,aa:bb:cc:dd:ee:01,6\n", "CafeGuest : 0,-80,aa:bb:cc:dd:ee:02,1\n",
          "Neighbour's WiFi : 4,-88,aa:bb:cc:dd:ee:03,11\n"}},
        {"Button10", {"\n10544592\n"}},
        {"Button11", {"\n1458400\n"}},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Query& query : kQueries) {
        SCOPED_TRACE(query.button);
        const int from = LineCount();
        ButtonNamed(query.button)->Click();
        for (const std::string& line : query.shown) EXPECT_TRUE(WaitForTerminal(from, line)) << Terminal(from);
        EXPECT_EQ(Terminal(from).find("stdin:"), std::string::npos) << Terminal(from);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ModuleSession, RestartResetsTheSessionAndOpenConnectsAgainOnceTheModuleIsBack)
{
    // Long enough that OPEN right after the drop surely finds the module still away.
    ASSERT_NO_FATAL_FAILURE(Open({"--restart-delay", "2000"}));
    Form1->Button8->Click();
    ASSERT_TRUE(WaitForLog("client disconnected: module restarting, connection reset")) << module->Log();

    // A reset is no orderly close: nothing tells the window, which still holds its connection.
    ProcessPendingEvents();
    EXPECT_EQ(Status(), "Connect");
    EXPECT_TRUE(Form1->IdTelnet1->IsOpen());
    EXPECT_TRUE(boxes.empty());

    // So OPEN first closes it, and the next OPEN finds the module still booting.
    Form1->Button1->Click();
    EXPECT_EQ(Status(), "Disconnect");
    EXPECT_FALSE(Form1->IdTelnet1->IsOpen());
    EXPECT_TRUE(boxes.empty());
    Form1->Button1->Click();
    EXPECT_EQ(boxes, std::vector<std::string>{"server not responding."});
    EXPECT_EQ(Status(), "Disconnect");
    EXPECT_FALSE(Form1->IdTelnet1->IsOpen());

    ASSERT_TRUE(WaitForLog("restart complete")) << module->Log();
    boxes.clear();
    Form1->Button1->Click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Status(), "Connect");
    EXPECT_TRUE(Form1->IdTelnet1->IsOpen());
    ExpectGetIp(kNilLine);
    EXPECT_EQ(Occurrences(module->Log(), "client connected from"), 2u) << module->Log();
}

TEST_F(ModuleSession, NegotiatingModuleLearnsTerminalTypeDumbAndCommandsStillWork)
{
    ASSERT_NO_FATAL_FAILURE(Open({"--negotiate"}));
    EXPECT_TRUE(WaitForTerminal(0, "\nterminal type: dumb\n")) << Terminal(0);
    EXPECT_TRUE(WaitForLog("terminal type: dumb\n")) << module->Log();
    ExpectGetIp(kNilLine);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
