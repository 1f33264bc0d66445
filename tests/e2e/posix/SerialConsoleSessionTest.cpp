// The window against the modsim program's serial console on a pseudo-terminal, for the firmware
// of each year: what the user sees in the terminal area, and what the module's Lua receives.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "FormFixture.h"
#include "ModsimProcess.h"
#include "SessionText.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 15s;

class SerialConsoleSession : public FormFixture, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        if (module) EXPECT_EQ(module->Stop(), 0) << module->Log();
    }

    // Starts the simulator's serial console of the year under test, creates the window and
    // presses OPEN with the line's name and the console's speed.
    void Open(const std::vector<std::string>& Options = {})
    {
        std::vector<std::string> options = {"--serial", "--firmware", std::to_string(GetParam())};
        options.insert(options.end(), Options.begin(), Options.end());
        module = std::make_unique<ModsimProcess>(std::filesystem::current_path() / "modsim.log", options);
        ASSERT_FALSE(module->Line().empty()) << "announced: " << module->Announcement();
        CreateForm();
        Form1->Edit1->SetText(module->Line());
        Form1->Edit2->SetText("115200");
        Form1->Button1->Click();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        ASSERT_EQ(Status(), "Connect");
        ASSERT_TRUE(Form1->IdTelnet1->IsOpen());
        // The banner the module printed at its boot, up to its prompt.
        ASSERT_TRUE(WaitForLine(0, "> ")) << Joined(0);
    }

    int LineCount() const { return Form1->Memo1->Lines().Count(); }

    // The index of the first line from From on that is Line, or -1.
    int Find(int From, const std::string& Line) const
    {
        const std::vector<std::string> lines = Lines();
        for (size_t i = size_t(From); i < lines.size(); ++i) {
            if (lines[i] == Line) return int(i);
        }
        return -1;
    }

    bool WaitForLine(int From, const std::string& Line)
    {
        const std::string trimmed = Line == "> " ? ">" : Line;
        return ProcessEventsUntil([&] { return Find(From, trimmed) >= 0; }, kPatience);
    }

    std::string Joined(int From) const
    {
        std::string text;
        const std::vector<std::string> lines = Lines();
        for (size_t i = size_t(From); i < lines.size(); ++i) text += lines[i] + "|\n";
        return text;
    }

    // Presses Button and waits for the lines the console shows for it: the echo, the answer's
    // lines, the prompt, each a line of its own.
    void ExpectLines(TButton* Button, const std::vector<std::string>& Shown)
    {
        const int from = LineCount();
        Button->Click();
        ASSERT_TRUE(ProcessEventsUntil([&] { return LineCount() >= from + int(Shown.size()); }, kPatience))
            << Joined(from);
        const std::vector<std::string> lines = Lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + from, lines.begin() + from + long(Shown.size())), Shown)
            << Joined(from);
    }

    bool WaitForLog(const std::string& Text)
    {
        return ProcessEventsUntil([&] { return module->Log().find(Text) != std::string::npos; }, kPatience);
    }

    // Types the name and password, presses SET STA and waits for the console's prompts after both
    // lines.
    void SetSta(const std::string& Name, const std::string& Password)
    {
        Form1->Edit3->SetText(Name);
        Form1->Edit4->SetText(Password);
        const int from = LineCount();
        Form1->Button6->Click();
        ASSERT_TRUE(ProcessEventsUntil(
            [&] {
                const std::vector<std::string> lines = Lines();
                return std::count(lines.begin() + from, lines.end(), std::string(">")) >= 2;
            },
            kPatience))
            << Joined(from);
    }

    std::unique_ptr<ModsimProcess> module;
};

TEST_P(SerialConsoleSession, GetIpShowsTheEchoTheAnswerAndThePromptEachOnALine)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ExpectLines(Form1->Button2, {"print(wifi.sta.getip())", "nil", ">"});
    EXPECT_TRUE(boxes.empty());
}

TEST_P(SerialConsoleSession, SetStaConfiguresTheStationOnTheFirmwareOfEachYear)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const int from = LineCount();
    ASSERT_NO_FATAL_FAILURE(SetSta("HomeNet", "secret123"));
    EXPECT_TRUE(WaitForLog(StaConfigLogLine("HomeNet", "secret123"))) << module->Log();
    EXPECT_EQ(Joined(from).find("bad argument"), std::string::npos) << Joined(from);
    EXPECT_EQ(Joined(from).find("stdin:"), std::string::npos) << Joined(from);
    EXPECT_GE(Find(from, "wifi.setmode(wifi.STATIONAP)"), 0) << Joined(from);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            const int at = LineCount();
            Form1->Button2->Click();
            if (!ProcessEventsUntil([&] { return Find(at, ">") >= 0; }, kPatience)) return false;
            if (Find(at, kAddressLine.substr(1, kAddressLine.size() - 2)) >= 0) return true;
            ProcessEventsFor(200ms);
            return false;
        },
        kPatience))
        << Joined(from);
    EXPECT_TRUE(boxes.empty());
}

// Unplugged is a module's close: the status line keeps "Connect", the next command says the
// connection is closed, and the next OPEN opens the line again (here: once it is back).
TEST_P(SerialConsoleSession, UnpluggingEndsTheSessionAsAModulesClose)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string line = module->Line();
    EXPECT_EQ(module->Stop(), 0);
    module.reset();
    ASSERT_TRUE(ProcessEventsUntil([] { return !Form1->IdTelnet1->IsOpen(); }, kPatience));
    EXPECT_EQ(Status(), "Connect");
    Form1->Button2->Click();
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection Closed Gracefully."});
}

// Firmware from 2017 on checks the password's length: its own message shows, once, and no
// second attempt in the 2015 form adds a misleading one.
TEST_P(SerialConsoleSession, AShortPasswordShowsTheFirmwaresOwnMessageOnly)
{
    if (GetParam() < 2017) GTEST_SKIP() << "the firmware of 2015 checks no length";
    ASSERT_NO_FATAL_FAILURE(Open());
    const int from = LineCount();
    ASSERT_NO_FATAL_FAILURE(SetSta("HomeNet", "short"));
    EXPECT_EQ(Occurrences(Joined(from), "bad argument #1 to '?' (pwd: length:0 or 8-64)|"), 1u) << Joined(from);
    EXPECT_EQ(Joined(from).find("string expected"), std::string::npos) << Joined(from);
    EXPECT_EQ(Joined(from).find("config table not found"), std::string::npos) << Joined(from);
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Firmware, SerialConsoleSession, ::testing::Values(2015, 2017, 2020),
                         [](const ::testing::TestParamInfo<int>& Info) { return "Y" + std::to_string(Info.param); });

} // namespace
