// OPEN, the status line and the terminal area against a loopback fake module.

#include <cstdio>

#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "WindowDriver.h"

using namespace std::chrono_literals;

namespace {

std::string Format(const char* Pattern, unsigned Value)
{
    char text[32];
    std::snprintf(text, sizeof text, Pattern, Value);
    return text;
}

// A port that nothing listens on: the fake module's, after it has gone.
uint16_t ClosedPort()
{
    FakeModule gone;
    return gone.Port();
}

using Connection = FormFixture;

TEST_F(Connection, PortTextsThatNameThePortConnectToIt)
{
    FakeModule module;
    CreateForm();
    int clients = 0;
    for (const char* pattern : {"%u", " %u", "   %u", "+%u", "$%X", "$%x", "0x%x", "0X%X"}) {
        const std::string text = Format(pattern, module.Port());
        SCOPED_TRACE(text);
        PressOpen(text);
        EXPECT_TRUE(module.WaitForClient(++clients));
        EXPECT_EQ(Form1->IdTelnet1->Port, module.Port());
        EXPECT_EQ(Status(), "Connect");
        WindowDriver::Click(Form1->Button1);
        EXPECT_EQ(Status(), "Disconnect");
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Connection, PortTextsThatAreNoIntegerChangeNothing)
{
    FakeModule module;
    CreateForm();
    const std::string port = std::to_string(module.Port());
    for (const std::string& text :
         {port + " ", std::string(), std::string("abc"), port + "x", std::string("2147483648"),
          std::string("-2147483649"), std::string("0x"), std::string("$"), std::string("+")}) {
        SCOPED_TRACE(text);
        boxes.clear();
        PressOpen(text);
        EXPECT_EQ(boxes, std::vector<std::string>{"'" + text + "' is not a valid integer value."});
        EXPECT_EQ(Form1->IdTelnet1->Port, 23);
        EXPECT_EQ(Form1->IdTelnet1->Host, "");
        EXPECT_FALSE(Form1->IdTelnet1->IsOpen());
        EXPECT_EQ(Status(), "Disconnect");
    }
    ProcessEventsFor(100ms);
    EXPECT_EQ(module.Clients(), 0);
}

TEST_F(Connection, OpenTogglesTheSessionAndLeavesTheBoxesEnabled)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    EXPECT_EQ(Status(), "Connect");
    EXPECT_TRUE(Form1->IdTelnet1->IsOpen());
    EXPECT_EQ(Form1->IdTelnet1->Host, "127.0.0.1");

    WindowDriver::Click(Form1->Button1);
    EXPECT_EQ(Status(), "Disconnect");
    EXPECT_FALSE(Form1->IdTelnet1->IsOpen());
    EXPECT_TRUE(module.WaitClientClosed());
    EXPECT_TRUE(Form1->GroupBox1->Enabled());
    EXPECT_TRUE(Form1->GroupBox2->Enabled());
    EXPECT_TRUE(Form1->Button2->Visible());
    EXPECT_FALSE(Form1->Button3->Visible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Connection, OpenToAClosedPortReportsServerNotResponding)
{
    const uint16_t closed = ClosedPort();
    CreateForm();
    PressOpen(std::to_string(closed));
    EXPECT_EQ(boxes, std::vector<std::string>{"server not responding."});
    EXPECT_EQ(Status(), "Disconnect");
    EXPECT_FALSE(Form1->IdTelnet1->IsOpen());

    FakeModule module;
    PressOpen(std::to_string(module.Port()));
    EXPECT_TRUE(module.WaitForClient());
    EXPECT_EQ(Status(), "Connect");
}

struct Block {
    std::string received;
    std::string line;
};

TEST_F(Connection, EachReceivedBlockBecomesOneTrimmedLine)
{
    CreateForm();
    const Block kBlocks[] = {
        {"abc\r\n", "abc"},
        {"a\r\nb\r\n", "a\rb"},
        {"> ", ">"},
        {"", ""},
        {" \r\n\t\r\n ", ""},
        {"x\ny\n", "xy"},
        {"  indented", "  indented"},
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\r\n", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
    };
    int count = Form1->Memo1->Lines().Count();
    for (const Block& block : kBlocks) {
        SCOPED_TRACE(block.received);
        Form1->IdTelnet1DataAvailable(block.received);
        ASSERT_EQ(Form1->Memo1->Lines().Count(), ++count);
        EXPECT_EQ(Form1->Memo1->Lines()[count - 1], block.line);
    }
}

TEST_F(Connection, BlocksFromTheModuleShowInOrder)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    const std::string kDoTerminalType = {char(255), char(253), char(24)};
    for (const std::string& block : {std::string("one\r\n"), kDoTerminalType, std::string("> ")}) {
        const int before = Form1->Memo1->Lines().Count();
        module.Send(block);
        ASSERT_TRUE(WaitForLines(before + 1));
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "one", "", ">"}));
    EXPECT_TRUE(module.WaitReceived(3));
    EXPECT_EQ(module.Received(), std::string({char(255), char(251), char(24)}));
}

TEST_F(Connection, ModuleClosingLeavesStatusConnectAndOpenConnectsAgain)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    module.Close();
    ASSERT_TRUE(WaitForLines(2));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Status(), "Connect");

    WindowDriver::Click(Form1->Button1);
    EXPECT_TRUE(module.WaitForClient(2));
    EXPECT_EQ(Status(), "Connect");
    EXPECT_TRUE(Form1->IdTelnet1->IsOpen());
    EXPECT_TRUE(boxes.empty());
}

// A reply the module never takes (it has stopped reading; the terminal name is larger than every
// buffer on the way) times out. Part of it may be on the wire, so the connection ends as when the
// module closes it: the status line keeps "Connect", the next command says at once that the
// connection is closed instead of waiting out a deadline of its own, and OPEN connects again.
TEST_F(Connection, SendThatTimesOutEndsTheConnectionAsTheModulesClose)
{
    FakeModule module;
    module.SetReceiveBuffer(2048);
    CreateForm();
    Form1->IdTelnet1->Terminal = std::string(16 * 1024 * 1024, 't');
    Form1->IdTelnet1->SendTimeoutMs = 300;
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    module.PauseReading(true);
    module.Send(std::string{char(255), char(250), char(24), char(1), char(255), char(240)});
    ASSERT_TRUE(ProcessEventsUntil([] { return !Form1->IdTelnet1->IsOpen(); }, 60s)) << "the reply never timed out";
    EXPECT_EQ(Status(), "Connect");
    EXPECT_TRUE(boxes.empty()) << "the receive thread's failure is shown nowhere";

    WindowDriver::Click(Form1->Button2);
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection Closed Gracefully."});
    EXPECT_EQ(Status(), "Connect");

    module.Close();
    module.PauseReading(false);
    WindowDriver::Click(Form1->Button1);
    EXPECT_TRUE(module.WaitForClient(2));
    EXPECT_EQ(Status(), "Connect");
    EXPECT_TRUE(Form1->IdTelnet1->IsOpen());
}

// A command pressed while a reply to a module that has stopped reading is stuck (the module took
// its first bytes, and the terminal name is larger than every buffer on the way) waits only for its
// own short bound, not for the reply's: the box shows the time-out, the connection has ended as
// after a send that timed out, and OPEN connects again.
TEST_F(Connection, CommandBehindAStuckReplyShowsTheTimeOutSoon)
{
    FakeModule module;
    module.SetReceiveBuffer(2048);
    CreateForm();
    Form1->IdTelnet1->Terminal = std::string(16 * 1024 * 1024, 't');
    Form1->IdTelnet1->SendTimeoutMs = 600000; // the reply would wait ten minutes
    Form1->IdTelnet1->CommandTimeoutMs = 300;
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    module.PauseReading(true);
    module.Send(std::string{char(255), char(250), char(24), char(1), char(255), char(240)});
    ASSERT_TRUE(module.WaitUnread(1, 60s)) << "the reply did not start";

    const auto start = std::chrono::steady_clock::now();
    WindowDriver::Click(Form1->Button2);
    // Bounds a failure only: the reply's deadline is ten minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "GetIP waited out the reply's deadline";
    EXPECT_EQ(boxes, std::vector<std::string>{"Socket Error # 10060\r\nConnection timed out."});
    EXPECT_FALSE(Form1->IdTelnet1->IsOpen());
    EXPECT_EQ(Status(), "Connect");

    boxes.clear();
    WindowDriver::Click(Form1->Button2);
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection Closed Gracefully."});

    module.Close();
    module.PauseReading(false);
    WindowDriver::Click(Form1->Button1);
    EXPECT_TRUE(module.WaitForClient(2));
    EXPECT_EQ(Status(), "Connect");
    EXPECT_TRUE(Form1->IdTelnet1->IsOpen());
}

constexpr uint16_t kLeftKey = 37; // the virtual key code of the left arrow

TEST_F(Connection, EnterInTheTerminalSendsItsLastLine)
{
    FakeModule module;
    CreateForm();
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    Form1->Memo1->SetEnabled(true);
    Form1->Memo1->SetFocus();

    WindowDriver::PressKey(Form1->Memo1, VK_RETURN); // the last line is empty
    Form1->Memo1->Lines().Add("print(1)");
    WindowDriver::PressKey(Form1->Memo1, VK_RETURN);
    WindowDriver::PressKey(Form1->Memo1, 'A', ssCtrl);
    WindowDriver::PressKey(Form1->Memo1, kLeftKey);
    Form1->Memo1->Lines().Add("=2");
    WindowDriver::PressKey(Form1->Memo1, VK_RETURN, ssShift, true);

    ASSERT_TRUE(module.WaitReceived(10));
    EXPECT_EQ(module.Received(), "print(1)=2");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Connection, EnterInTheTerminalBeforeOpenShowsTheClosedConnection)
{
    CreateForm();
    Form1->Memo1->SetEnabled(true);
    Form1->Memo1->Lines().Add("print(1)");
    WindowDriver::PressKey(Form1->Memo1, VK_RETURN);
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection Closed Gracefully."});
}

} // namespace
