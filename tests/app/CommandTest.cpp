// The command buttons: the exact bytes each one puts on the connection, and SET STA / SET AP with
// their pauses and the escaping of typed texts.

#include <chrono>
#include <mutex>
#include <thread>

#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "PlatformFacts.h"
#include "WindowDriver.h"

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

// A run that stops after its first pause: an empty required box stops it silently, a closed
// connection with the closed connection's box; either way nothing is sent and the other two
// pauses do not happen.
struct StoppedRun {
    const char* name;
    TButton* TForm1::*button;
    TEdit* TForm1::*nameBox;
    TEdit* TForm1::*passwordBox;
    std::string typedName;
    std::string typedPassword;
    bool open;
    std::vector<std::string> shown;
};

TEST_F(Commands, SetStaAndSetApStopAfterTheFirstPauseWhenTheyCannotSend)
{
    const std::vector<std::string> kClosed{"Connection Closed Gracefully."};
    const StoppedRun kCases[] = {
        {"SET STA before OPEN", &TForm1::Button6, &TForm1::Edit3, &TForm1::Edit4, "net", "secret", false, kClosed},
        {"SET AP before OPEN", &TForm1::Button7, &TForm1::Edit5, &TForm1::Edit6, "AP", "", false, kClosed},
        {"SET STA, empty name", &TForm1::Button6, &TForm1::Edit3, &TForm1::Edit4, "", "secret", true, {}},
        {"SET STA, empty password", &TForm1::Button6, &TForm1::Edit3, &TForm1::Edit4, "net", "", true, {}},
        {"SET AP, empty name", &TForm1::Button7, &TForm1::Edit5, &TForm1::Edit6, "", "123456789012", true, {}},
    };
    FakeModule module;
    CreateForm();
    for (const StoppedRun& c : kCases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        if (c.open && !Form1->IdTelnet1->IsOpen()) {
            PressOpen(std::to_string(module.Port()));
            ASSERT_TRUE(module.WaitForClient());
        }
        (Form1->*c.nameBox)->SetText(c.typedName);
        (Form1->*c.passwordBox)->SetText(c.typedPassword);
        const auto pressed = std::chrono::steady_clock::now();
        (Form1->*c.button)->Click();
        const auto took = std::chrono::steady_clock::now() - pressed;
        EXPECT_GE(took, 1400ms);
        EXPECT_LT(took, 2900ms) << "more than the first pause";
        EXPECT_EQ(boxes, c.shown);
    }
    ProcessEventsFor(100ms);
    EXPECT_EQ(module.Received(), "");
}

// The module drops the connection while SET STA pauses between its two sends: the mode text has
// gone out, the station command has not, and the box shows the failing send's message.
TEST_F(Commands, SetStaLosingTheConnectionBetweenItsSendsShowsTheFailingSend)
{
    if (!CloseCanReset())
        GTEST_SKIP() << "under wine a zero-linger close ends with FIN, not RST: the fake module cannot reset";
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    Form1->Edit3->SetText("net");
    Form1->Edit4->SetText("secret");
    std::thread dropper([&] {
        if (module.WaitReceived(28)) module.Reset();
    });
    Form1->Button6->Click();
    dropper.join();
    EXPECT_EQ(module.Received(), "wifi.setmode(wifi.STATIONAP)");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Socket Error # ", 0), 0u) << boxes[0];
}

// Text typed on the keyboard, and text that is no valid UTF-8 put into the boxes, go out as the
// same bytes.
TEST_F(Commands, SetStaSendsTheBytesOfTheBoxes)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    // Typed characters go out in the system's code page: UTF-8 here, an 8-bit one on Windows, which
    // may lack the Cyrillic letter (text it cannot hold is refused: CodePageTextTest).
    std::u16string typed = u"Caf\u00e9 \u041f";
    if (!WindowDriver::SystemBytes(typed)) typed = u"Caf\u00e9";
    WindowDriver::Type(Form1->Edit3, typed);
    const std::string typedBytes = WindowDriver::SystemBytes(typed).value_or("");
    if (WindowDriver::SystemCodePageIsAlwaysUtf8()) {
        EXPECT_EQ(typedBytes, "Caf\xc3\xa9 \xd0\x9f");
    }
    // a legacy code page's name (Latin-1 "Caf\xe9"), and a two-byte character cut after its first byte
    Form1->Edit4->SetText("Caf\xe9\xd0");
    WindowDriver::Click(Form1->Button6);
    const std::string expected = "wifi.setmode(wifi.STATIONAP)wifi.sta.config(\"" + typedBytes + "\",\"Caf\xe9\xd0\")";
    ASSERT_TRUE(module.WaitReceived(expected.size()));
    EXPECT_EQ(module.Received(), expected);
    EXPECT_TRUE(boxes.empty());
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
