// The component on real loopback connections against a fake module that records every byte.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Bytes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "FakeModule.h"
#include "PlatformFacts.h"
#include "ProcessResources.h"
#include "TIdStack.h"
#include "TIdTelnet.h"
#include "TThread.h"

using namespace std::chrono_literals;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

const char* const kClosedGracefully = "Connection Closed Gracefully.";

// Handlers write down what the component raises: events keeps the order of connect, disconnect and
// data, while texts keeps the contents of the data events alone. The module is declared before the
// component, so its port exists when SetUp reads it, and it is destroyed after the component.
class TelnetSession : public ::testing::Test {
protected:
    // Also called a second time from inside a test, to put a new component on the same module. It
    // does not clear events or texts, and the module goes on counting its clients.
    void SetUp() override
    {
        telnet = std::make_unique<TIdTelnet>(nullptr);
        telnet->Host = "127.0.0.1";
        telnet->Port = module.Port();
        telnet->OnConnect = [this] { events.push_back("connect"); };
        telnet->OnDisconnect = [this] { events.push_back("disconnect"); };
        // A data event adds one entry to both lists even when its text is empty, so an empty
        // hand-off can be waited for like any other.
        telnet->OnDataAvailable = [this](AnsiString Buffer) {
            EXPECT_TRUE(TThread::IsMainThread());
            texts.push_back(Buffer);
            events.push_back("data");
        };
    }

    // Counts hand-offs, not bytes: a block that held only telnet commands counts as one.
    size_t DataEvents() const { return texts.size(); }
    // Joins the blocks for tests that must not depend on where TCP split the stream. Empty texts
    // leave no trace here.
    std::string AllText() const
    {
        std::string all;
        for (const auto& t : texts) all += t;
        return all;
    }

    FakeModule module;
    std::unique_ptr<TIdTelnet> telnet;
    std::vector<std::string> events;
    std::vector<std::string> texts;
};

TEST(TelnetComponent, NewComponentDefaults)
{
    TIdTelnet telnet(nullptr);
    EXPECT_EQ(telnet.Port, 23);
    EXPECT_EQ(telnet.Terminal, "dumb");
    EXPECT_EQ(telnet.NegotiationState(), nsData);
    EXPECT_TRUE(telnet.Host.empty());
    // An empty handler converts to false, so one expectation covers the four of them.
    EXPECT_FALSE(telnet.OnConnect || telnet.OnDisconnect || telnet.OnDataAvailable || telnet.OnTelnetCommand);
    EXPECT_FALSE(telnet.IsOpen());
}

TEST(TelnetComponent, SendingWithoutSession)
{
    TIdTelnet telnet(nullptr);
    // Empty text returns before the missing connection matters; the same call with text is
    // refused.
    EXPECT_NO_THROW(telnet.SendText(""));
    EXPECT_THAT([&] { telnet.SendText("print(node.heap())"); },
                ThrowsMessage<EIdConnClosedGracefully>(StrEq(kClosedGracefully)));
}

TEST_F(TelnetSession, SendsExactlyTheTextsBytes)
{
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    EXPECT_EQ(events, (std::vector<std::string>{"connect"}));
    EXPECT_TRUE(telnet->IsOpen());
    telnet->SendText("print(node.heap())");
    telnet->SendText("");
    // These are the bytes a careless send would change: a zero that ends a C string, a line end
    // that gets converted, and 255, which telnet senders often double. None is altered or doubled
    // here.
    const std::string withAllBytes = B({0, 13, 10, 255, 'x'});
    telnet->SendText(withAllBytes);
    // 18 bytes for the command and 5 for the binary text; the empty send between them adds
    // nothing.
    ASSERT_TRUE(module.WaitReceived(18 + 5));
    // The wait above can end as soon as the expected count is there. This pause lets a surplus
    // byte, such as an added line end, arrive and fail the comparison.
    ProcessEventsFor(100ms);
    EXPECT_EQ(module.Received(), "print(node.heap())" + withAllBytes);
}

TEST_F(TelnetSession, ReceivedBlocksReachTheMainThreadUnchanged)
{
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.Send("abc");
    // Waiting for the first block before sending the next keeps TCP from merging the two into one
    // read.
    ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == 1; }));
    EXPECT_EQ(texts[0], "abc");
    // Zeros at both ends show that the text travels with its length and is not cut at a zero.
    module.Send(B({0, 'a', 0}));
    ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == 2; }));
    EXPECT_EQ(texts[1], B({0, 'a', 0}));
}

TEST_F(TelnetSession, AnswersNegotiationFromTheReceiveThread)
{
    const struct {
        std::string request, reply;
    } cases[] = {
        {B({255, 253, 24}), B({255, 251, 24})},
        {B({255, 250, 24, 1, 255, 240}), B({255, 250, 24, 0, 'd', 'u', 'm', 'b', 255, 240})},
        {B({255, 251, 1}), B({255, 253, 1})},
    };
    std::vector<TTelnetCommand> statuses;
    // Runs on the receive thread and fills statuses without a lock. The test reads the list only
    // after the data event that follows the last request, when that thread is done with the
    // request.
    telnet->OnTelnetCommand = [&](TComponent* Sender, TTelnetCommand Status) {
        EXPECT_EQ(Sender, telnet.get());
        EXPECT_FALSE(TThread::IsMainThread());
        statuses.push_back(Status);
    };
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    for (const auto& c : cases) {
        const size_t before = DataEvents();
        const size_t had = module.Take().size() + module.Received().size();
        module.Send(c.request);
        ASSERT_TRUE(module.WaitReceived(had + c.reply.size()));
        EXPECT_EQ(module.Take(), c.reply);
        ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == before + 1; }));
        // The block held nothing but a command, yet it is still handed over, as an empty text.
        EXPECT_EQ(texts.back(), "");
    }
    // Of the three requests only the last, 255 251 1, reports a status; the other two are answered
    // without one.
    EXPECT_EQ(statuses, std::vector<TTelnetCommand>{tcmPeerEchoes});
}

TEST_F(TelnetSession, LargeBurstArrivesInOrderInBoundedBlocks)
{
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    std::string burst(40000, '\0');
    // The alphabet repeats every 26 bytes: index 0 and 26 give 'a', the last index 39999 gives
    // 'l'. Bytes lost or moved within the burst break the pattern.
    for (size_t i = 0; i < burst.size(); ++i) burst[i] = char('a' + i % 26);
    module.Send(burst);
    ASSERT_TRUE(ProcessEventsUntil([&] { return AllText().size() >= burst.size(); }));
    EXPECT_EQ(AllText(), burst);
    // How many blocks arrive depends on timing, so only the limits are checked: more than one, and
    // none larger than the receive buffer.
    EXPECT_GE(texts.size(), 2u);
    for (const auto& t : texts) EXPECT_LE(t.size(), TIdTCPConnection::RecvBufferSize);
}

TEST_F(TelnetSession, ModuleClosingGivesOneEmptyTextAndNoDisconnect)
{
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.Close();
    ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == 1; }));
    // Leaves time for a second empty text or a late disconnect event to show up.
    ProcessEventsFor(100ms);
    EXPECT_EQ(texts, std::vector<std::string>{""});
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "data"}));
    // The component counts as closed without a CloseSession call, which is why the OpenSession
    // below is not refused as already connected.
    EXPECT_FALSE(telnet->IsOpen());
    EXPECT_THAT([&] { telnet->SendText("x"); }, ThrowsMessage<EIdConnClosedGracefully>(StrEq(kClosedGracefully)));
    // and the next session works
    telnet->OpenSession();
    // Clients are counted over the module's whole life, so the second session waits for 2.
    ASSERT_TRUE(module.WaitForClient(2));
    telnet->SendText("again");
    ASSERT_TRUE(module.WaitReceived(5));
    EXPECT_EQ(module.Received(), "again");
}

TEST_F(TelnetSession, ResetByModuleEndsTheThreadSilently)
{
    if (!CloseCanReset())
        GTEST_SKIP() << "under wine a zero-linger close ends with FIN, not RST: the fake module cannot reset";
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    // the reader must be there to take the reset; a send that took it first would leave the
    // reader only the connection's end
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 1; }));
    module.Reset();
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }));
    // Neither an empty text nor a disconnect: the reset shows only in the next send, and the
    // disconnect event comes from CloseSession.
    EXPECT_EQ(events, std::vector<std::string>{"connect"});
    EXPECT_TRUE(telnet->IsOpen());
    // a command after the reset says so, and the socket stays open until CloseSession
    EXPECT_THAT([&] { telnet->SendText("print(1)"); },
                ThrowsMessage<EIdSocketError>(StrEq("Socket Error # 10054\r\nConnection reset by peer.")));
    EXPECT_TRUE(telnet->IsOpen());
    telnet->CloseSession();
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "disconnect"}));
    EXPECT_FALSE(telnet->IsOpen());
}

TEST_F(TelnetSession, FailedConnectionsRaiseBothEventsAndServerNotResponding)
{
    // The port is read before the temporary module is destroyed at the end of the lambda. That
    // leaves a port number which was free to listen on a moment ago and has no listener now.
    const int deadPort = [] {
        FakeModule gone;
        return gone.Port();
    }();
    const struct {
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1", deadPort},
        {"no-such-host.invalid", 23},
    };
    for (auto c : cases) {
        events.clear();
        telnet->Host = c.host;
        telnet->Port = c.port;
        // Both causes reach the caller as the same exception and message; the underlying socket
        // error is not passed on.
        EXPECT_THAT([&] { telnet->OpenSession(); },
                    ThrowsMessage<EIdTelnetClientConnectError>(StrEq("server not responding")))
            << c.host;
        // OnConnect is raised before the attempt, so it comes even when no connection is made, and
        // the disconnect follows the failure.
        EXPECT_EQ(events, (std::vector<std::string>{"connect", "disconnect"})) << c.host;
        EXPECT_FALSE(telnet->IsOpen());
    }
    ProcessEventsFor(50ms);
    EXPECT_TRUE(texts.empty()) << "a receive thread ran";
}

// Names that are the loopback address without a lookup.
TEST_F(TelnetSession, LocalhostInAnyCaseIsLoopback)
{
    // The last name has leading zeros that must be read as decimal, 0127 as 127. Read as octal it
    // would be 87, an address where no module listens.
    const char* const names[] = {"LOCALHOST", "localhost", "LocalHost", "0127.000.0.01"};
    for (const char* name : names) {
        telnet->Host = name;
        telnet->OpenSession();
        EXPECT_TRUE(telnet->IsOpen()) << name;
        telnet->CloseSession();
    }
    // One accepted client per name proves that each session reached this module.
    EXPECT_TRUE(module.WaitForClient(int(std::size(names))));
}

// A name goes to the client's resolver, which runs off the calling thread so that a request to
// end the program need not wait for it; its answer or failure is the connect's.
TEST_F(TelnetSession, NamesGoToTheResolverOffTheMainThread)
{
    // onMainThread starts as true, so the check fails if the hook is never called.
    struct Asked {
        std::string name;
        bool onMainThread = true;
    };
    // Shared with the hook, which runs on another thread: its own reference keeps the record alive
    // for as long as the hook exists.
    auto asked = std::make_shared<Asked>();
    telnet->LookUpName = [asked](const std::string& Name) -> uint32_t {
        asked->name = Name;
        asked->onMainThread = TThread::IsMainThread();
        // Thrown on the resolver's thread, it surfaces from OpenSession as the usual "server not
        // responding".
        if (Name != "module.test") throw EIdSocketError(11001, "Host not found.");
        return TIdStack::ResolveHost("127.0.0.1");
    };
    telnet->Host = "module.test";
    telnet->OpenSession();
    EXPECT_TRUE(module.WaitForClient());
    EXPECT_EQ(asked->name, "module.test");
    EXPECT_FALSE(asked->onMainThread);
    telnet->CloseSession();

    telnet->Host = "other.test";
    EXPECT_THAT([&] { telnet->OpenSession(); },
                ThrowsMessage<EIdTelnetClientConnectError>(StrEq("server not responding")));
    EXPECT_EQ(asked->name, "other.test");
}

TEST_F(TelnetSession, AlreadyConnectedLeavesTheSessionAlone)
{
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    EXPECT_THAT([&] { telnet->OpenSession(); }, ThrowsMessage<EIdAlreadyConnected>(StrEq("Already connected.")));
    // The second connect event is raised before the open is refused. Unlike a failed connection,
    // the refusal raises no disconnect.
    EXPECT_EQ(events, (std::vector<std::string>{"connect", "connect"}));
    telnet->SendText("still here");
    ASSERT_TRUE(module.WaitReceived(10));
    // An answer after the refused open shows that the first session's reader still runs.
    module.Send("ok");
    ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == 1; }));
    EXPECT_EQ(module.Clients(), 1);
}

TEST_F(TelnetSession, CloseSessionRaisesDisconnectOnceAndEndsTheWait)
{
    // Without a session the call still raises the event.
    telnet->CloseSession();
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    events.clear();

    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    telnet->CloseSession();
    EXPECT_FALSE(telnet->IsOpen());
    EXPECT_TRUE(module.WaitClientClosed());
    ProcessEventsFor(200ms);
    EXPECT_EQ(std::count(events.begin(), events.end(), "disconnect"), 1);
    // Ending the reader's wait may hand on one empty text or none, depending on timing, so both
    // are accepted.
    EXPECT_LE(DataEvents(), 1u);
}

TEST_F(TelnetSession, OpenAfterCloseStartsAFreshReader)
{
    for (int round = 1; round <= 3; ++round) {
        telnet->OpenSession();
        ASSERT_TRUE(module.WaitForClient(round));
        module.Send("r" + std::to_string(round));
        // Each round's text must be in before its session closes, or the close could drop it.
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return AllText().find("r" + std::to_string(round)) != std::string::npos; }));
        telnet->CloseSession();
    }
    // Exact equality also rules out a text delivered twice or by an earlier round's reader.
    EXPECT_EQ(AllText(), "r1r2r3");
}

TEST_F(TelnetSession, WithoutDataHandlerTheFirstBlockEndsTheReader)
{
    telnet->OnDataAvailable = nullptr;
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.Send("lost");
    // No event announces the reader's end, so the test can only give it time. The pause also keeps
    // the next bytes out of the first block.
    ProcessEventsFor(200ms);
    // A reader still running would answer this request with three bytes, which makes its silence
    // visible.
    module.Send(B({255, 253, 24}));
    ProcessEventsFor(200ms);
    EXPECT_EQ(module.Received(), "") << "a second block was read and answered";
    EXPECT_TRUE(telnet->IsOpen());
}

TEST_F(TelnetSession, FailingDataHandlerEndsTheReaderOnly)
{
    telnet->OnDataAvailable = [this](AnsiString Buffer) {
        // Recorded before the throw, so the call is counted although it fails.
        texts.push_back(Buffer);
        throw Exception("handler failed");
    };
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.Send("one");
    ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == 1; }));
    module.Send("two");
    ProcessEventsFor(200ms);
    EXPECT_EQ(texts, std::vector<std::string>{"one"});
    EXPECT_TRUE(telnet->IsOpen());
    // Sending does not need the reader, so commands still go out after it has ended.
    telnet->SendText("x");
    EXPECT_TRUE(module.WaitReceived(1));
}

// A new connection is a new telnet stream: whatever the last one left half-received is dropped,
// however that connection ended, and the next connection's bytes are read from the start.
struct FreshStart {
    const char* name;
    std::string lastBytes; // the last connection's bytes, ending inside a command
    bool moduleCloses;     // the module ends that connection; otherwise CloseSession does
    // The state in which lastBytes leaves the parser.
    TNegotiationState stateLeft;
    std::string nextBytes; // the next connection's first bytes
    std::string nextText;  // the text they give; no reply goes out
};

// GoogleTest finds this by argument type and prints the row's name instead of dumping the struct's
// raw bytes.
void PrintTo(const FreshStart& F, std::ostream* Out) { *Out << F.name; }

// In the first row 255 253 leaves an option byte awaited. Carried over, the next 24 would complete
// the request: a reply would go out and only 'x' would be text. Read afresh, 24 and 'x' are both
// text. In the second row the fresh parser takes 1 as text, drops 255 240 as a command and passes
// "ok".
const FreshStart kFreshStarts[] = {
    {"OptionAwaited", B({255, 253}), false, nsDo, B({24, 'x'}), B({24, 'x'})},
    {"SubnegotiationOptionSeen", B({255, 250, 24}), true, nsSubData, B({1, 255, 240, 'o', 'k'}), B({1, 'o', 'k'})},
    // a peer that never asked on this stream gets no terminal type
    {"StaleTerminalTypeRequest", B({255, 250, 24, 1}), true, nsSubData, B({255, 240}), ""},
    // the module's console never sends an IAC: nothing of it would ever show again
    {"SubnegotiationNeverEnded", B({255, 250, 24}), false, nsSubData, "> print(1)", "> print(1)"},
};

class NegotiationAcrossSessions : public TelnetSession, public ::testing::WithParamInterface<FreshStart> {};

TEST_P(NegotiationAcrossSessions, StartsAfreshWithEachConnection)
{
    const FreshStart& c = GetParam();
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.Send(c.lastBytes);
    // The event comes after the block has been parsed, so the parser now stands inside the
    // unfinished command.
    ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == 1; }));
    if (c.moduleCloses) {
        module.Close();
        // The second event is the empty text that an orderly close by the module hands on.
        ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() == 2; }));
    } else {
        telnet->CloseSession();
    }
    // The receive thread is what changes the negotiation state, so it must have ended before the
    // state is read here.
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }));
    EXPECT_EQ(telnet->NegotiationState(), c.stateLeft) << "kept until the next connection";

    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient(2));
    // the last session's thread has delivered everything by now
    const size_t before = DataEvents();
    module.Send(c.nextBytes);
    const auto textSince = [&] {
        std::string text;
        for (size_t i = before; i < texts.size(); ++i) text += texts[i];
        return text;
    };
    // The event count matters for the row that expects no text: comparing texts alone would
    // succeed before anything had arrived.
    ASSERT_TRUE(ProcessEventsUntil([&] { return DataEvents() > before && textSince() == c.nextText; }))
        << "text so far: " << ::testing::PrintToString(textSince());
    // a reply would have gone out before the text was handed over, so before this
    telnet->SendText("end");
    ASSERT_TRUE(module.WaitReceived(3));
    EXPECT_EQ(module.Received(), "end") << "a reply went out";
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, NegotiationAcrossSessions, ::testing::ValuesIn(kFreshStarts),
                         [](const auto& Info) { return std::string(Info.param.name); });

TEST_F(TelnetSession, FailingConnectHandlerStopsEverything)
{
    // Replaces the recording handler, so the empty event list below means that no disconnect was
    // raised either.
    telnet->OnConnect = [] { throw Exception("no"); };
    EXPECT_THROW(telnet->OpenSession(), Exception);
    EXPECT_TRUE(events.empty());
    // Here the time-out is the expected result, so the wait is kept short.
    EXPECT_FALSE(module.WaitForClient(1, 100ms));
}

// Destroying the component must neither hang nor leave the thread on freed state, whatever the
// thread is doing: waiting for bytes, or waiting for the main thread to take its text.
TEST_F(TelnetSession, DestroyingWithASessionOpenIsClean)
{
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    // First case: the reader is waiting for bytes from the network.
    telnet.reset();
    EXPECT_TRUE(module.WaitClientClosed());

    SetUp();
    telnet->OpenSession();
    ASSERT_TRUE(module.WaitForClient(2));
    // Second case: events are not processed from here until the component is gone, so the hand-off
    // stays pending.
    module.Send("pending hand-off");
    std::this_thread::sleep_for(100ms); // the reader is now blocked handing over
    telnet.reset();
    ProcessEventsFor(100ms);
    // The pending text is dropped: processing events after the destruction must not call the
    // handler.
    EXPECT_TRUE(texts.empty());
}

// A main-thread routine called from another thread stops a debug build at once.
TEST(TelnetThreadRules, OpenSessionFromAnotherThreadIsStopped)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled out of release builds";
#else
    // This style runs the test program anew for the child instead of only forking, which matters
    // because the statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The component is created on the child's main thread and only OpenSession runs elsewhere, so
    // that call is what stops it. The last argument must match the child's error output, so a
    // death for another reason fails the test.
    EXPECT_DEATH(
        {
            TIdTelnet telnet(nullptr);
            telnet.Host = "127.0.0.1";
            std::thread([&] { telnet.OpenSession(); }).join();
        },
        "AssertMainThread");
#endif
}

} // namespace
