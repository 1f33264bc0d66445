// Faults of the module and the network, each with a peer made for it. After every one the
// component works again and holds no more threads, descriptors or heap than before.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Bytes.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "EventLoop.h"
#include "FakeModule.h"
#include "PlatformFacts.h"
#include "ProcessResources.h"
#include "TIdTelnet.h"

using namespace std::chrono_literals;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

const char* const kTimedOut = "Socket Error # 10060\r\nConnection timed out.";

// Bounds only a failure: a module that stopped reading has megabytes queued towards it, and with a
// small receive window it drains them a few kilobytes per wake-up, slowly on a loaded machine.
constexpr auto kDrainLimit = std::chrono::seconds(120);

// A terminal name whose reply no way to a module that reads nothing can hold: four times the most
// a Linux socket's send buffer grows to, wine's sockets included.
const std::string kHugeTerminalName(16 * 1024 * 1024, 't');

// The component with its writer's state in view.
class ObservedTelnet : public TIdTelnet {
public:
    using TIdTCPConnection::WriterBusy;
    using TIdTelnet::TIdTelnet;
};

class TelnetFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        before = ProcessResources::Now();
        telnet.Host = "127.0.0.1";
        telnet.Port = module.Port();
        telnet.OnDataAvailable = [this](AnsiString Buffer) {
            ++dataEvents;
            text += Buffer;
        };
        telnet.OnDisconnect = [this] { ++disconnects; };
    }

    // The component must still work: a fresh session carries a command and an answer.
    void ExpectWorkingAgain()
    {
        if (telnet.IsOpen()) telnet.CloseSession();
        // the module takes the next client only after reading all the last one left queued
        ASSERT_TRUE(module.WaitClientClosed(kDrainLimit)) << "the module did not drain the last session";
        const int clients = module.Clients();
        telnet.OpenSession();
        ASSERT_TRUE(module.WaitForClient(clients + 1));
        const size_t had = module.Received().size();
        telnet.SendText("print(1)");
        ASSERT_TRUE(module.WaitReceived(had + 8));
        text.clear();
        module.Send("\r\n1\r\n> ");
        ASSERT_TRUE(ProcessEventsUntil([&] { return text.find("1\r\n> ") != std::string::npos; }));
        telnet.CloseSession();
    }

    // With the module not reading: sends until the socket takes no more and one times out.
    void FillTheWayToTheModule()
    {
        EXPECT_THAT(
            [&] {
                for (int i = 0; i < 1000; ++i) telnet.SendText(std::string(64 * 1024, 'x'));
            },
            ThrowsMessage<EIdSocketError>(StrEq(kTimedOut)))
            << "64 MB went into a module that reads nothing";
    }

    void ExpectNothingLeftBehind()
    {
        module.Close();
        ASSERT_TRUE(ProcessEventsUntil([&] { return ProcessResources::Now().receiveThreads == 0; }))
            << "receive threads still running";
        const ProcessResources after = ProcessResources::Now();
        EXPECT_LE(after.descriptors, before.descriptors);
    }

    void ExpectEndedByTheStuckReply(TNegotiationState Left, const std::function<void()>& Unstick);

    ProcessResources before;
    FakeModule module;
    ObservedTelnet telnet{nullptr};
    int dataEvents = 0;
    int disconnects = 0;
    std::string text;
};

// Linux tells a reset to the first call that asks; the outcome must not depend on which thread
// that is. The send sees it first here: the receive thread is held in its hand-off (this handler
// runs inside it) until the send has failed, and only then reads the connection's end.
TEST_F(TelnetFault, ResetInTheMiddleOfASendSeenFirstByTheSend)
{
    if (!CloseCanReset())
        GTEST_SKIP() << "under wine a zero-linger close ends with FIN, not RST: the fake module cannot reset";
    std::string sendError;
    telnet.OnDataAvailable = [&](AnsiString Buffer) {
        ++dataEvents;
        text += Buffer;
        if (dataEvents != 1) return;
        module.PauseReading(true);
        std::thread resetter([&] {
            while (!telnet.WriterBusy()) std::this_thread::sleep_for(1ms);
            module.Reset();
        });
        try {
            telnet.SendText(std::string(64 * 1024 * 1024, 'x'));
        } catch (const EIdSocketError& e) {
            sendError = e.Message;
        }
        resetter.join();
    };
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.Send("> ");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !sendError.empty(); })) << "the send did not fail";
    ASSERT_TRUE(ProcessEventsUntil([&] { return ProcessResources::Now().receiveThreads == 0; }))
        << "the receive thread did not end on the reset";
    EXPECT_EQ(sendError, "Socket Error # 10054\r\nConnection reset by peer.");
    EXPECT_EQ(dataEvents, 1) << "a reset hands on no empty text, as an orderly close would";
    EXPECT_TRUE(telnet.IsOpen()) << "the socket stays open until CloseSession";
    module.PauseReading(false);
    ExpectWorkingAgain();
    ExpectNothingLeftBehind();
}

// The other way round: the receive thread sees the reset and ends; the next command's send is told
// of the same reset.
TEST_F(TelnetFault, ResetSeenFirstByTheReadFailsTheNextSendAsAReset)
{
    if (!CloseCanReset())
        GTEST_SKIP() << "under wine a zero-linger close ends with FIN, not RST: the fake module cannot reset";
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    // a block handed on first: the receive thread runs, and its end below is the reset's doing
    module.Send("> ");
    ASSERT_TRUE(ProcessEventsUntil([&] { return dataEvents == 1; }));
    module.Reset();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ProcessResources::Now().receiveThreads == 0; }))
        << "the receive thread did not end on the reset";
    EXPECT_EQ(dataEvents, 1) << "a reset hands on no empty text, as an orderly close would";
    EXPECT_TRUE(telnet.IsOpen()) << "the socket stays open until CloseSession";
    EXPECT_THAT([&] { telnet.SendText("print(1)"); },
                ThrowsMessage<EIdSocketError>(StrEq("Socket Error # 10054\r\nConnection reset by peer.")));
    EXPECT_TRUE(telnet.IsOpen());
    ExpectWorkingAgain();
    ExpectNothingLeftBehind();
}

TEST_F(TelnetFault, SilentModuleCostsNothingAndClosesAtOnce)
{
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    ProcessEventsFor(1500ms);
    EXPECT_EQ(dataEvents, 0);
    const auto start = std::chrono::steady_clock::now();
    telnet.CloseSession();
    ASSERT_TRUE(module.WaitClientClosed());
    ProcessEventsUntil([&] { return ProcessResources::Now().receiveThreads == 0; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ExpectNothingLeftBehind();
}

// One byte per read: the module sends the next byte only once the component has handed the last
// one's block over, so every byte is a block of its own whatever the kernel would merge.
TEST_F(TelnetFault, DrippedBytesGiveTheSameTextAndReplies)
{
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    const std::string stream =
        "ab" + B({255, 253, 24}) + "c" + B({255, 255}) + "d" + B({255, 250, 24, 1, 255, 240}) + "e";
    for (size_t i = 0; i < stream.size(); ++i) {
        module.Send(stream.substr(i, 1));
        ASSERT_TRUE(ProcessEventsUntil([&] { return dataEvents == int(i + 1); })) << "byte " << i;
    }
    const std::string replies = B({255, 251, 24, 255, 250, 24, 0, 'd', 'u', 'm', 'b', 255, 240});
    ASSERT_TRUE(module.WaitReceived(replies.size()));
    EXPECT_EQ(text, "abc" + B({255}) + "de");
    EXPECT_EQ(module.Received(), replies);
    telnet.CloseSession();
    ExpectNothingLeftBehind();
}

// 100 MB of text with negotiation requests mixed in: all text arrives in order, every request is
// answered, and afterwards the heap is back where it was.
TEST_F(TelnetFault, FloodOfTextAndNegotiation)
{
    if (!SmallSendsAreFast())
        GTEST_SKIP()
            << "passes under wine but takes about 80 s of its 120 s limit, too close for the suite; run by hand";
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    size_t received = 0;
    uint64_t checksum = 0;
    telnet.OnDataAvailable = [&](AnsiString Buffer) {
        for (unsigned char c : Buffer) checksum = checksum * 31 + c;
        received += Buffer.size();
    };
    std::string chunk;
    for (int i = 0; chunk.size() < 64 * 1024; ++i) {
        chunk += "line " + std::to_string(i) + " of the module's output, long enough to be a real line\r\n";
        if (i % 16 == 0) chunk += B({255, 253, 24});
    }
    const size_t requestsPerChunk = std::count(chunk.begin(), chunk.end(), char(255));
    std::string textOfChunk;
    for (char c : chunk)
        if (c != char(255) && c != char(253) && c != char(24)) textOfChunk += c;
    uint64_t expectedChecksum = 0;
    const size_t chunks = (100u << 20) / chunk.size();
    for (size_t i = 0; i < chunks; ++i)
        for (unsigned char c : textOfChunk) expectedChecksum = expectedChecksum * 31 + c;

    const size_t heapBefore = ProcessResources::Now().heapInUse;
    std::thread flood([&] {
        for (size_t i = 0; i < chunks; ++i) module.Send(chunk);
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return received >= chunks * textOfChunk.size(); }, 120s));
    flood.join();
    ASSERT_TRUE(module.WaitReceived(chunks * requestsPerChunk * 3, 30s));
    EXPECT_EQ(received, chunks * textOfChunk.size());
    EXPECT_EQ(checksum, expectedChecksum);
    telnet.CloseSession();
    ExpectNothingLeftBehind();
    module.Clear();
    EXPECT_LT(ProcessResources::Now().heapInUse, heapBefore + 256 * 1024);
}

// A module that accepts and never reads: once the socket's buffers are full a send cannot
// finish, and it must give up instead of blocking the window for good. What it left on the wire
// may end in the middle of a command, so the connection ends there, as when the module closes it:
// no event, the next command refused at once, and the next session connects again.
TEST_F(TelnetFault, ModuleThatNeverReads)
{
    telnet.SendTimeoutMs = 300;
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.PauseReading(true);
    FillTheWayToTheModule();
    EXPECT_FALSE(telnet.IsOpen());
    EXPECT_THAT([&] { telnet.SendText("print(1)"); },
                ThrowsMessage<EIdConnClosedGracefully>(StrEq("Connection Closed Gracefully.")));
    EXPECT_EQ(disconnects, 0);
    module.PauseReading(false);
    ExpectWorkingAgain();
    ExpectNothingLeftBehind();
}

// A reply stuck in the way to a module that reads nothing times out. That ends the connection as
// a command's time-out does: no event, the socket closed, so the window's next command does not
// wait out a deadline of its own; and the request whose reply failed (it left the negotiation at
// Left) is not completed by the next session's first bytes. Unstick ends what kept the module
// sending.
void TelnetFault::ExpectEndedByTheStuckReply(TNegotiationState Left, const std::function<void()>& Unstick)
{
    const bool ended = ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }, kDrainLimit);
    EXPECT_TRUE(ended) << "the receive thread's reply never timed out";
    EXPECT_FALSE(telnet.IsOpen());
    EXPECT_THAT([&] { telnet.SendText("print(1)"); },
                ThrowsMessage<EIdConnClosedGracefully>(StrEq("Connection Closed Gracefully.")));
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(telnet.NegotiationState(), Left) << "the request whose reply failed";
    Unstick();
    ASSERT_TRUE(ended);

    module.Close();
    module.PauseReading(false);
    module.Clear();
    const int clients = module.Clients();
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient(clients + 1));
    text.clear();
    module.Send("ok");
    ASSERT_TRUE(ProcessEventsUntil([&] { return text == "ok"; })) << "text so far: " << text;
    telnet.SendText("end");
    ASSERT_TRUE(module.WaitReceived(3));
    EXPECT_EQ(module.Received(), "end") << "a reply went out";
    telnet.CloseSession();
    ExpectNothingLeftBehind();
}

// The module floods option requests: the replies fill the way until one sticks.
TEST_F(TelnetFault, FloodOfRequestsNeverReadEndsTheConnection)
{
    if (!SmallSendsAreFast())
        GTEST_SKIP() << "wine takes minutes to fill the way with three-byte replies; the terminal-type case runs there";
    module.SetReceiveBuffer(2048);
    telnet.SendTimeoutMs = 300;
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    // its end is what the test waits for, so it must have begun
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 1; }));
    module.PauseReading(true);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::string requests;
        for (int i = 0; i < 4096; ++i) requests += B({255, 253, 3});
        while (!stop) module.Send(requests);
    });
    ExpectEndedByTheStuckReply(nsDo, [&] {
        stop = true;
        module.Close(); // wakes the flood's send, whichever end closed first
        flood.join();
    });
}

// The module asks for the terminal type, whose name is larger than every buffer on the way.
TEST_F(TelnetFault, TerminalTypeReplyNeverReadEndsTheConnection)
{
    module.SetReceiveBuffer(2048);
    telnet.SendTimeoutMs = 300;
    telnet.Terminal = kHugeTerminalName;
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 1; }));
    module.PauseReading(true);
    module.Send(B({255, 250, 24, 1, 255, 240}));
    ExpectEndedByTheStuckReply(nsSubCommand, [] {});
}

// A reply that cannot go out holds the turn to write until its own deadline (the module reads
// nothing, and the terminal name is larger than every buffer on the way). A command waits for that
// turn until its own deadline, whichever comes first: giving up first, it ends the connection,
// which ends the stuck reply too; when the reply times out first, the connection has ended under it.
TEST_F(TelnetFault, CommandBehindAStuckReply)
{
    const struct {
        const char* name;
        int replyMs, commandMs;
        const char* error;
    } cases[] = {
        {"the command's deadline first", 30000, 300, kTimedOut},
        {"the reply's deadline first", 1000, 30000, "Connection Closed Gracefully."},
    };
    module.SetReceiveBuffer(2048);
    telnet.Terminal = kHugeTerminalName;
    telnet.CommandTimeoutMs = 60000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        telnet.SendTimeoutMs = c.replyMs;
        const int clients = module.Clients();
        telnet.OpenSession();
        ASSERT_TRUE(module.WaitForClient(clients + 1));
        module.PauseReading(true);
        module.Send(B({255, 250, 24, 1, 255, 240}));
        ASSERT_TRUE(ProcessEventsUntil([&] { return telnet.WriterBusy(); }, kDrainLimit)) << "the reply did not start";

        telnet.SendTimeoutMs = c.commandMs;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THAT([&] { telnet.SendText("print(1)"); }, ThrowsMessage<EIdException>(StrEq(c.error)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the command waited out the longer deadline";
        EXPECT_FALSE(telnet.IsOpen());
        EXPECT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }, kDrainLimit))
            << "the stuck reply went on";
        EXPECT_EQ(disconnects, 0);
        module.PauseReading(false);
        ASSERT_TRUE(module.WaitClientClosed(kDrainLimit));
    }
    telnet.Terminal = "dumb";
    ExpectWorkingAgain();
    ExpectNothingLeftBehind();
}

// The component with a hook that holds the receive thread's replies, each with the turn to write
// taken, until the test lets them go.
class HeldRepliesTelnet : public ObservedTelnet {
public:
    using ObservedTelnet::ObservedTelnet;
    HeldRepliesTelnet(const HeldRepliesTelnet&) = delete;
    HeldRepliesTelnet& operator=(const HeldRepliesTelnet&) = delete;
    // A test that failed while holding a reply lets it go, so the receive thread can end.
    ~HeldRepliesTelnet() override { Hold(false); }

    // Waits until a reply is held.
    bool WaitHeld()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDrainLimit, [&] { return held_; });
    }
    void Hold(bool On)
    {
        {
            std::lock_guard lock(mutex_);
            hold_ = On;
        }
        changed_.notify_all();
    }

protected:
    void TurnTaken() override
    {
        if (std::this_thread::get_id() == main_) return;
        std::unique_lock lock(mutex_);
        held_ = hold_;
        changed_.notify_all();
        changed_.wait_for(lock, kDrainLimit, [&] { return !hold_; });
        held_ = false;
    }

private:
    const std::thread::id main_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool held_ = false;
};

// A command the module does not take, or one that waits behind a reply the module does not take
// (held there by the hook), ends the connection after the command's own short wait, however long
// a reply may wait: the window's thread is never held for the replies' deadline. It ends as after
// a send that timed out: the socket closed, no event, the next command refused at once, the next
// session connects again.
TEST_F(TelnetFault, CommandIntoAModuleThatStopsReadingWaitsOnlyItsOwnBound)
{
    HeldRepliesTelnet held{nullptr};
    held.Host = "127.0.0.1";
    held.Port = module.Port();
    held.OnDataAvailable = [this](AnsiString Buffer) { text += Buffer; };
    held.OnDisconnect = [this] { ++disconnects; };
    held.SendTimeoutMs = 600000; // a reply would wait ten minutes
    held.CommandTimeoutMs = 300;
    before = ProcessResources::Now(); // with the held component's own wake-up signal
    for (const bool replyInProgress : {false, true}) {
        SCOPED_TRACE(replyInProgress ? "behind a reply in progress" : "no reply in progress");
        const int clients = module.Clients();
        held.OpenSession();
        ASSERT_TRUE(module.WaitForClient(clients + 1));
        ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 1; }));
        module.PauseReading(true);
        const auto start = std::chrono::steady_clock::now();
        if (replyInProgress) {
            held.Hold(true);
            module.Send(B({255, 253, 24})); // DO TERMINAL-TYPE: the reply takes the turn and is held
            ASSERT_TRUE(held.WaitHeld()) << "the reply did not start";
            EXPECT_THAT([&] { held.SendText("print(wifi.sta.getip())"); },
                        ThrowsMessage<EIdSocketError>(StrEq(kTimedOut)));
            held.Hold(false);
        } else {
            EXPECT_THAT(
                [&] {
                    for (int i = 0; i < 1000; ++i) held.SendText(std::string(64 * 1024, 'x'));
                },
                ThrowsMessage<EIdSocketError>(StrEq(kTimedOut)))
                << "64 MB went into a module that reads nothing";
        }
        // Bounds a failure only: the replies' deadline is ten minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "the command waited out the replies' deadline";
        EXPECT_FALSE(held.IsOpen());
        EXPECT_THAT([&] { held.SendText("print(1)"); },
                    ThrowsMessage<EIdConnClosedGracefully>(StrEq("Connection Closed Gracefully.")));
        EXPECT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }, kDrainLimit))
            << "the receive thread went on";
        EXPECT_EQ(disconnects, 0);
        module.PauseReading(false);
        ASSERT_TRUE(module.WaitClientClosed(kDrainLimit)) << "the module did not drain the session";
    }
    const int clients = module.Clients();
    held.OpenSession();
    ASSERT_TRUE(module.WaitForClient(clients + 1));
    module.Clear();
    held.SendText("end");
    ASSERT_TRUE(module.WaitReceived(3));
    EXPECT_EQ(module.Received(), "end");
    held.CloseSession();
    ExpectNothingLeftBehind();
}

// Destroying the component (the window closing) while the module floods.
TEST(TelnetFaultTeardown, DestroyWhileFlooded)
{
    FakeModule module;
    std::atomic<bool> stop{false};
    std::thread flood;
    {
        TIdTelnet telnet(nullptr);
        telnet.Host = "127.0.0.1";
        telnet.Port = module.Port();
        telnet.OnDataAvailable = [](AnsiString) {};
        telnet.OpenSession();
        ASSERT_TRUE(module.WaitForClient());
        flood = std::thread([&] {
            const std::string chunk(64 * 1024, 'f');
            while (!stop) module.Send(chunk);
        });
        ProcessEventsFor(200ms);
    }
    stop = true;
    module.Close();
    flood.join();
    EXPECT_TRUE(ProcessEventsUntil([&] { return ProcessResources::Now().receiveThreads == 0; }));
}

} // namespace
