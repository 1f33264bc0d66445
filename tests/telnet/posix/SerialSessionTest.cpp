// The component over a serial line: a pseudo-terminal whose other end the test holds, as a fake
// console that records every byte and answers in pieces with gaps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ESerialLineError.h"
#include "EventLoop.h"
#include "IdException.h"
#include "ProcessResources.h"
#include "SerialMessage.h"
#include "TIdTelnet.h"
#include "TThread.h"
#include "posix/PseudoTerminal.h"

using namespace std::chrono_literals;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

const char* const kClosedGracefully = "Connection Closed Gracefully.";

class SerialSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        telnet = std::make_unique<TIdTelnet>(nullptr);
        telnet->Host = pty.Name();
        telnet->Port = 115200;
        telnet->OnConnect = [this] { events.push_back("connect"); };
        telnet->OnDisconnect = [this] { events.push_back("disconnect"); };
        telnet->OnDataAvailable = [this](AnsiString Buffer) {
            EXPECT_TRUE(TThread::IsMainThread());
            texts.push_back(Buffer);
        };
    }

    void TearDown() override
    {
        telnet->CloseSession();
        EXPECT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }));
    }

    // Main thread: runs the hand-offs until Count texts have come.
    bool WaitForTexts(size_t Count)
    {
        return ProcessEventsUntil([&] { return texts.size() >= Count; });
    }

    PseudoTerminal pty;
    std::unique_ptr<TIdTelnet> telnet;
    std::vector<std::string> events;
    std::vector<std::string> texts;
};

TEST_F(SerialSession, SendsEachCommandAsOverTelnetWithOneLineFeed)
{
    telnet->OpenSession();
    EXPECT_EQ(events, (std::vector<std::string>{"connect"}));
    EXPECT_TRUE(telnet->IsOpen());
    EXPECT_TRUE(telnet->SerialSession());
    telnet->SendText("print(wifi.sta.getip())");
    telnet->SendText("");
    telnet->SendText(std::string("a\0\r\xff", 4));
    EXPECT_EQ(pty.Read(24 + 5), "print(wifi.sta.getip())\n" + std::string("a\0\r\xff\n", 5));
}

// Each line the console printed, and its prompt, is a text of its own; how the adapter cuts
// them is the framer's table (BlockFramerTest), driven without a clock.
TEST_F(SerialSession, EachLineTheConsolePrintedIsOneText)
{
    telnet->OpenSession();
    pty.Write("print(1)\r\n1\r\n> print(nil)\r\nnil\r\n> ");
    ASSERT_TRUE(WaitForTexts(6));
    EXPECT_EQ(texts, (std::vector<std::string>{"print(1)\r\n", "1\r\n", "> ", "print(nil)\r\n", "nil\r\n", "> "}));
}

TEST_F(SerialSession, ALineNotYetEndedShowsOnceTheLineFallsSilent)
{
    telnet->OpenSession();
    pty.Write("partial");
    ASSERT_TRUE(WaitForTexts(1));
    EXPECT_EQ(texts[0], "partial");
}

// Bytes 255 and 0 are text on a serial line: a telnet request there gets no answer.
TEST_F(SerialSession, NoTelnetNegotiationOnASerialLine)
{
    telnet->OpenSession();
    const std::string request("\xff\xfd\x18\x00\r\n", 6);
    pty.Write(request);
    ASSERT_TRUE(WaitForTexts(1));
    EXPECT_EQ(texts[0], request);
    // A reply would have gone out before the text was handed over.
    telnet->SendText("x");
    EXPECT_EQ(pty.Read(2), "x\n");
}

TEST_F(SerialSession, ALineLongerThanTheConsoleTakesIsRefusedBeforeAnythingGoes)
{
    telnet->OpenSession();
    const std::string longest(255, 'a');
    EXPECT_NO_THROW(telnet->CheckLine(longest));
    EXPECT_THAT([&] { telnet->CheckLine(longest + "b"); },
                ThrowsMessage<ESerialLineError>(StrEq(SerialMessage::LineTooLong(256, 255))));
    EXPECT_THAT([&] { telnet->SendText(longest + "b"); },
                ThrowsMessage<ESerialLineError>(StrEq(SerialMessage::LineTooLong(256, 255))));
    telnet->SendText(longest);
    EXPECT_EQ(pty.Read(256), longest + "\n");
}

// Unplugged is a module's close: one empty text, no disconnect event, closed afterwards, and
// the next open opens the line again.
TEST_F(SerialSession, UnpluggingEndsTheSessionAsAModulesClose)
{
    telnet->OpenSession();
    pty.Write("last words");
    ASSERT_TRUE(WaitForTexts(1));
    pty.Unplug();
    ASSERT_TRUE(WaitForTexts(2));
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }));
    EXPECT_EQ(texts, (std::vector<std::string>{"last words", ""}));
    EXPECT_EQ(events, (std::vector<std::string>{"connect"}));
    EXPECT_FALSE(telnet->IsOpen());
    EXPECT_THAT([&] { telnet->SendText("print(1)"); },
                ThrowsMessage<EIdConnClosedGracefully>(StrEq(kClosedGracefully)));

    PseudoTerminal replugged;
    telnet->Host = replugged.Name();
    telnet->OpenSession();
    EXPECT_TRUE(telnet->IsOpen());
    telnet->SendText("=1");
    EXPECT_EQ(replugged.Read(3), "=1\n");
}

TEST_F(SerialSession, CloseSessionEndsABlockedReadAtOnce)
{
    telnet->OpenSession();
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 1; }));
    telnet->CloseSession();
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "disconnect"}));
    EXPECT_FALSE(telnet->IsOpen());
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }));
    EXPECT_LE(texts.size(), 1u);
    // The line is free again: this program opens it once more.
    telnet->OpenSession();
    EXPECT_TRUE(telnet->IsOpen());
}

TEST_F(SerialSession, OpenFailuresRaiseBothEventsAndNameTheLine)
{
    struct Case {
        std::string host;
        int port;
        std::string message;
    };
    const Case cases[] = {
        {pty.Name(), 23, SerialMessage::SpeedRefused(pty.Name(), 23)},
        {"/dev/null", 115200, SerialMessage::NotASerialLine("/dev/null")},
        {"/dev/kelvara-no-such-line", 115200,
         SerialMessage::NotFound("/dev/kelvara-no-such-line", TSerialLine::Lines())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        events.clear();
        telnet->Host = c.host;
        telnet->Port = c.port;
        EXPECT_THAT([&] { telnet->OpenSession(); }, ThrowsMessage<ESerialLineError>(StrEq(c.message)));
        EXPECT_EQ(events, (std::vector<std::string>{"connect", "disconnect"}));
        EXPECT_FALSE(telnet->IsOpen());
        EXPECT_EQ(ProcessResources::Now().receiveThreads, 0);
    }
}

TEST_F(SerialSession, ASecondComponentFindsTheLineInUse)
{
    telnet->OpenSession();
    TIdTelnet other(nullptr);
    other.Host = pty.Name();
    other.Port = 115200;
    EXPECT_THAT([&] { other.OpenSession(); }, ThrowsMessage<ESerialLineError>(StrEq(SerialMessage::InUse(pty.Name()))));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_TRUE(telnet->IsOpen());
}

TEST_F(SerialSession, OpenWhileTheLineIsOpenSaysAlreadyConnected)
{
    telnet->OpenSession();
    events.clear();
    for (const std::string host : {pty.Name(), std::string("127.0.0.1")}) {
        telnet->Host = host;
        EXPECT_THAT([&] { telnet->OpenSession(); }, ThrowsMessage<EIdAlreadyConnected>(StrEq("Already connected.")));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "connect"}));
    EXPECT_TRUE(telnet->IsOpen());
}

} // namespace
