// The command buttons: the exact bytes each one puts on the connection, and SET STA / SET AP with
// their pauses and the escaping of typed texts.

#include <chrono>
#include <mutex>

#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "LuaString.h"

using namespace std::chrono_literals;

namespace {

struct Query {
    const char* button;
    std::string text;
};

const Query kQueries[] = {
    {"Button2", "print(wifi.sta.getip())"},
    {"Button3", "print(node.heap())"},
    {"Button4", "for n,s in pairs(file.list()) do print(n..\" size: \"..s) end"},
    {"Button5", "function listap(t) for k,v in pairs(t) do  print(k..\" : \"..v) end end  wifi.sta.getap(listap) "},
    {"Button8", "node.restart()"},
    {"Button9", "file.format()"},
    {"Button10", " print(node.chipid())"},
    {"Button11", " print(node.flashid())"},
};

TButton* ButtonNamed(const char* Name) { return dynamic_cast<TButton*>(Form1->FindComponent(Name)); }

// Every block the module received, with the time it arrived.
class Arrivals {
public:
    using Clock = std::chrono::steady_clock;
    struct Arrival {
        Clock::time_point at;
        std::string bytes;
    };

    explicit Arrivals(FakeModule& Module)
    {
        Module.OnReceive([this](std::string_view Bytes) {
            std::lock_guard lock(mutex_);
            arrivals_.push_back({Clock::now(), std::string(Bytes)});
            return std::string();
        });
    }
    std::vector<Arrival> Get() const
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Arrival> arrivals_;
};

using Commands = FormFixture;

TEST_F(Commands, QueryButtonsSendTheirExactTextTwiceForTwoPresses)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    size_t total = 0;
    for (const Query& query : kQueries) {
        SCOPED_TRACE(query.button);
        ButtonNamed(query.button)->Click();
        ButtonNamed(query.button)->Click();
        total += 2 * query.text.size();
        ASSERT_TRUE(module.WaitReceived(total));
        EXPECT_EQ(module.Take(), query.text + query.text);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Commands, QueryButtonsBeforeOpenShowTheClosedConnectionAndSendNothing)
{
    FakeModule module;
    CreateForm();
    for (const Query& query : kQueries) {
        SCOPED_TRACE(query.button);
        boxes.clear();
        ButtonNamed(query.button)->Click();
        EXPECT_EQ(boxes, std::vector<std::string>{"Connection Closed Gracefully."});
    }
    EXPECT_EQ(module.Clients(), 0);
}

struct Escape {
    std::string typed;
    std::string escaped;
};

TEST(LuaString, TypedTextIsEscapedForADoubleQuotedString)
{
    const Escape kCases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"a\"b\\c", "a\\\"b\\\\c"},
        {" both ends ", " both ends "},
        {std::string(1, '\0'), "\\000"},
        {"\x01", "\\001"},
        {"\t\n\r", "\\009\\010\\013"},
        {"\x1f", "\\031"},
        {" ", " "},
        {"'", "'"},
        {"\x7f", "\x7f"},
        {"\xff", "\xff"},
        {"\xd0\x9f", "\xd0\x9f"},
    };
    for (const Escape& c : kCases) EXPECT_EQ(EscapeLuaString(c.typed), c.escaped) << c.typed;
}

TEST_F(Commands, SetStaSendsModeThenStationCommandWithPauses)
{
    FakeModule module;
    Arrivals arrivals(module);
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    Form1->Edit3->SetText(std::string(" my \"net\\\x01 ", 11));
    // what the user types goes out in the system's code page (UTF-8 here), a byte below 32 escaped
    Form1->Edit4->SetText("p\xc3\xbf\x1fw");

    const auto pressed = Arrivals::Clock::now();
    Form1->Button6->Click();
    const auto returned = Arrivals::Clock::now();

    ASSERT_TRUE(module.WaitReceived(28 + 22 + 16 + 8));
    const auto got = arrivals.Get();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, "wifi.setmode(wifi.STATIONAP)");
    EXPECT_EQ(got[1].bytes, "wifi.sta.config(\" my \\\"net\\\\\\001 \",\"p\xc3\xbf\\031w\")");
    EXPECT_GE(got[0].at - pressed, 1400ms);
    EXPECT_GE(got[1].at - got[0].at, 1400ms);
    EXPECT_GE(returned - got[1].at, 1400ms);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Commands, SetStaWithAnEmptyBoxSendsNothing)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    const std::pair<const char*, const char*> kBoxes[] = {{"", "secret"}, {"net", ""}};
    for (const auto& [name, password] : kBoxes) {
        Form1->Edit3->SetText(name);
        Form1->Edit4->SetText(password);
        const auto pressed = std::chrono::steady_clock::now();
        Form1->Button6->Click();
        EXPECT_GE(std::chrono::steady_clock::now() - pressed, 1400ms);
    }
    ProcessEventsFor(100ms);
    EXPECT_EQ(module.Received(), "");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Commands, SetStaBeforeOpenShowsTheClosedConnection)
{
    FakeModule module;
    CreateForm();
    Form1->Edit3->SetText("net");
    Form1->Edit4->SetText("secret");
    Form1->Button6->Click();
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection Closed Gracefully."});
    EXPECT_EQ(module.Clients(), 0);
}

TEST_F(Commands, SetApSendsModeThenAccessPointCommandAlsoWithoutPassword)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    ASSERT_EQ(Form1->Edit6->Text(), "");
    Form1->Edit5->SetText("AP\"1");
    Form1->Button7->Click();
    const std::string expected = "wifi.setmode(wifi.STATIONAP)wifi.ap.config({ssid=\"AP\\\"1\",\"\"})";
    ASSERT_TRUE(module.WaitReceived(expected.size()));
    EXPECT_EQ(module.Received(), expected);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
