/*
 * Drives a ModuleServer over real loopback sockets while it runs on a thread of its own. A test
 * builds a RunningServer, connects a LoopbackClient to its port, sends Lua text and waits for the
 * answer up to the prompt; that wait is what keeps the test and the server thread in step. Tests
 * about time hand the server a FakeClock and, where nothing is sent, wake it so that it looks at
 * the clock again. The log is read only after the server thread has been joined.
 */
#include "ModuleServer.h"
#include "Bytes.h"
#include "EventLog.h"
#include "FakeClock.h"
#include "LoopbackClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using T = TelnetFilter;

// A simulator on a free loopback port, running on its own thread.
class RunningServer {
public:
    // The tests ask for port() right after construction, so the ModuleServer constructor must
    // already have bound the port; run() only serves it. Any port set in the options is overridden
    // with 0, which makes the system pick a free one.
    explicit RunningServer(ModuleServer::Options options = {}, ModuleConfig config = {})
    {
        options.port = 0;
        server_ = std::make_unique<ModuleServer>(options, std::move(config), log_);
        thread_ = std::thread([this] { server_->run(); });
    }
    ~RunningServer() { stop(); }

    std::uint16_t port() const { return server_->port(); }
    // Makes the server thread look at the clock again. Advancing a FakeClock alone does not
    // interrupt a thread that is waiting for sockets.
    void wake() { server_->wake(); }

    // Stops the server; the log is complete afterwards.
    std::string stopAndReadLog()
    {
        stop();
        return logText_.str();
    }

private:
    void stop()
    {
        // Runs twice when a test reads the log, once from stopAndReadLog() and once from the
        // destructor; after the join the thread is no longer joinable and the second call does
        // nothing.
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    // The order of the members matters: log_ refers to logText_ and the server writes to log_, so
    // each must be built before, and destroyed after, the one that uses it.
    std::ostringstream logText_;
    EventLog log_{logText_};
    std::unique_ptr<ModuleServer> server_;
    std::thread thread_;
};

TEST(ModuleServer, RunsChunksAndStripsTelnetCommandsWithoutNegotiating)
{
    ModuleConfig joinsAtOnce;
    joinsAtOnce.connectDelay = 0ms;
    RunningServer server({}, joinsAtOnce);
    LoopbackClient client(server.port());
    ASSERT_TRUE(client.connected());

    // The Telnet command sits in the middle of the word "print". The chunk runs only if its three
    // bytes are cut out, and the exact answer shows that no Telnet reply was sent back.
    client.send("pr" + B({T::Iac, T::Will, T::OptTerminalType}) + "int('x', 1+1)");
    EXPECT_EQ(client.readUntil("> "), "x\t2\r\n> ");

    // The first half is not a complete chunk, so it is kept and joined with the second. One prompt
    // comes back for both, whether they arrive in one read or two.
    client.send("wifi.sta.config('HomeNet',");
    client.send(" 'secret123')");
    EXPECT_EQ(client.readUntil("> "), "> ");
    client.send("print(wifi.sta.getip())");
    EXPECT_EQ(client.readUntil("> "), "192.168.1.57\t255.255.255.0\t192.168.1.1\r\n> ");

    const std::string log = server.stopAndReadLog();
    // The received bytes are logged before filtering and the chunk after it: 2 + 3 + 13 = 18 bytes
    // come in, and 15 remain without the command.
    EXPECT_NE(log.find("recv 18 bytes: 70 72 ff fb 18 69 6e 74 28 27 78 27 2c 20 31 2b 31 29 "
                       "|pr\\xff\\xfb\\x18int('x', 1+1)|"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("chunk 15 bytes: |print('x', 1+1)|"), std::string::npos) << log;
    EXPECT_NE(log.find("sta.config ssid=486f6d654e6574 pwd=736563726574313233"), std::string::npos) << log;
}

TEST(ModuleServer, NegotiatesTerminalTypeAndEcho)
{
    ModuleServer::Options options;
    options.negotiate = true;
    RunningServer server(options);
    LoopbackClient client(server.port());
    ASSERT_TRUE(client.connected());

    // With negotiation on, the server speaks first, before the client has sent anything. It asks
    // for the terminal type itself only after the client has agreed to give it.
    EXPECT_EQ(client.readExactly(6), B({T::Iac, T::Do, T::OptTerminalType, T::Iac, T::Will, T::OptEcho}));
    client.send(B({T::Iac, T::Will, T::OptTerminalType, T::Iac, T::Do, T::OptEcho}));
    EXPECT_EQ(client.readExactly(6), B({T::Iac, T::Sb, T::OptTerminalType, 1, T::Iac, T::Se}));

    client.send(B({T::Iac, T::Sb, T::OptTerminalType, 0}) + "KELVARA" + B({T::Iac, T::Se}));
    EXPECT_EQ(client.readUntil("\r\n"), "terminal type: KELVARA\r\n");

    // Options the module does not have are refused.
    client.send(B({T::Iac, T::Will, 31, T::Iac, T::Do, 3}));
    // An offer (WILL) is refused with DONT and a request (DO) with WONT, in the order received.
    EXPECT_EQ(client.readExactly(6), B({T::Iac, T::Dont, 31, T::Iac, T::Wont, 3}));

    client.send("print(node.chipid())");
    EXPECT_EQ(client.readUntil("> "), "10544592\r\n> ");

    const std::string log = server.stopAndReadLog();
    EXPECT_NE(log.find("terminal type: KELVARA"), std::string::npos) << log;
}

TEST(ModuleServer, ServesOneClientAtATimeAndKeepsGlobalsBetweenThem)
{
    RunningServer server;
    auto first = std::make_unique<LoopbackClient>(server.port());
    ASSERT_TRUE(first->connected());
    first->send("shared = 'kept'");
    EXPECT_EQ(first->readUntil("> "), "> ");

    LoopbackClient second(server.port());
    ASSERT_TRUE(second.connected()); // accepted by the kernel, waiting in the backlog
    second.send("print(shared)");

    // The second client's chunk has already been sent, so a server that read both connections
    // would have had the chance to answer it during this exchange.
    first->send("print('first')");
    EXPECT_EQ(first->readUntil("> "), "first\r\n> ");
    EXPECT_FALSE(second.hasPendingData());

    // Hanging up frees the server for the waiting client. "kept" shows that the Lua state outlives
    // a connection.
    first.reset();
    EXPECT_EQ(second.readUntil("> "), "kept\r\n> ");
}

TEST(ModuleServer, AbandonedInputDoesNotLeakIntoTheNextConnection)
{
    RunningServer server;
    {
        LoopbackClient first(server.port());
        ASSERT_TRUE(first.connected());
        first.send("for i = 1, 3 do");
        first.send("print(node.heap())"); // make sure the first block was read before hanging up
    }
    LoopbackClient second(server.port());
    ASSERT_TRUE(second.connected());
    // If the open "for" were still pending, this line would become part of the loop body and print
    // nothing.
    second.send("print('clean')");
    EXPECT_EQ(second.readUntil("> "), "clean\r\n> ");
}

TEST(ModuleServer, DeliversScanResultsFromTheEventLoop)
{
    RunningServer server;
    LoopbackClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("wifi.sta.getap(function(t) print('found', t.HomeNet) end)");
    // The prompt comes first because the scan only starts here; the callback prints later, and no
    // prompt follows its output.
    EXPECT_EQ(client.readUntil("> "), "> ");
    EXPECT_EQ(client.readUntil("\r\n"), "found\t3,-67,aa:bb:cc:dd:ee:01,6\r\n");
}

TEST(ModuleServer, JoiningANetworkTakesThreeSecondsOnTheServersClock)
{
    FakeClock clock;
    ModuleServer::Options options;
    options.now = clock.reader();
    RunningServer server(options);
    LoopbackClient client(server.port());
    ASSERT_TRUE(client.connected());

    client.send("wifi.sta.config('HomeNet', 'secret123')");
    // Waiting for the prompt makes sure the join began at the clock's starting time. The clock is
    // then moved to 2999 ms, one short of the delay, and to 3000 ms, where the address appears.
    EXPECT_EQ(client.readUntil("> "), "> ");
    clock.advance(2999ms);
    client.send("print(wifi.sta.getip())");
    EXPECT_EQ(client.readUntil("> "), "nil\r\n> ");
    clock.advance(1ms);
    client.send("print(wifi.sta.getip())");
    EXPECT_EQ(client.readUntil("> "), "192.168.1.57\t255.255.255.0\t192.168.1.1\r\n> ");
}

TEST(ModuleServer, RestartDropsTheConnectionRefusesWhileBootingAndComesBackFresh)
{
    struct Case {
        bool resets;
        const char* logged;
    };
    // A module that reboots resets the connection; the orderly close is the kinder setting.
    const Case cases[] = {{true, "client disconnected: module restarting, connection reset"},
                          {false, "client disconnected: module restarting\n"}};
    // The shorter log text is the beginning of the longer one, so its case includes the line
    // break; without it, a reset would match as well.
    for (const auto& [resets, logged] : cases) {
        SCOPED_TRACE(logged);
        ModuleServer::Options options;
        // Real time, not a FakeClock: long enough for the two probes of the port below to run
        // while the module is still booting.
        options.restartDelay = 400ms;
        ModuleConfig config;
        config.restartResets = resets;
        RunningServer server(options, config);

        LoopbackClient client(server.port());
        ASSERT_TRUE(client.connected());
        // node.restart() does not cut the chunk short: the rest runs and its output and prompt are
        // delivered before the connection drops.
        client.send("x = 1 node.restart() print('still here')");
        EXPECT_EQ(client.readUntil("> "), "still here\r\n> ");
        std::string rest;
        ASSERT_TRUE(client.waitForClose(rest));
        EXPECT_EQ(rest, "");
        EXPECT_EQ(client.wasReset(), resets);

        EXPECT_EQ(LoopbackClient::tryConnect(server.port()), ECONNREFUSED);
        // Were the port free while the module boots, any connection of the machine could take it
        // as its own and keep the module from coming back.
        EXPECT_EQ(LoopbackClient::tryBind(server.port()), EADDRINUSE) << "the port was left free while booting";

        LoopbackClient again(server.port());
        ASSERT_TRUE(again.connected());
        again.send("print(x)");
        // The restart made a new Lua state, so x is gone, unlike after a mere change of client.
        EXPECT_EQ(again.readUntil("> "), "nil\r\n> ");
        const std::string log = server.stopAndReadLog();
        EXPECT_NE(log.find(logged), std::string::npos) << log;
    }
}

TEST(ModuleServer, ClosesASessionIdleForLongerThanTheTimeout)
{
    FakeClock clock;
    ModuleServer::Options options;
    options.now = clock.reader();
    RunningServer server(options);
    LoopbackClient client(server.port());
    ASSERT_TRUE(client.connected());

    // Each answer proves that the module looked at the clock and kept the session; the second
    // comes 358 s after the connection, so activity must have restarted the count.
    for (int i = 0; i < 2; ++i) {
        clock.advance(179s);
        server.wake();
        client.send("print('still open')");
        EXPECT_EQ(client.readUntil("> "), "still open\r\n> ");
    }
    // Counted from the last answer at 358 s, this reaches the default limit of 180 s exactly, and
    // that is enough to close. Nothing is sent, so only the wake makes the server notice.
    clock.advance(180s);
    server.wake();
    std::string rest;
    EXPECT_TRUE(client.waitForClose(rest));
    EXPECT_EQ(rest, "");
    EXPECT_FALSE(client.wasReset());

    // The next client is served, with a count of its own.
    LoopbackClient next(server.port());
    ASSERT_TRUE(next.connected());
    next.send("print(1)");
    EXPECT_EQ(next.readUntil("> "), "1\r\n> ");
    const std::string log = server.stopAndReadLog();
    EXPECT_NE(log.find("client disconnected: idle for 180 s, closed by the module"), std::string::npos) << log;
}

TEST(ModuleServer, KeepsAnIdleSessionWhenTheTimeoutIsOff)
{
    FakeClock clock;
    ModuleServer::Options options;
    options.now = clock.reader();
    ModuleConfig config;
    // Zero means no limit, not an immediate timeout.
    config.idleTimeout = 0s;
    RunningServer server(options, config);
    LoopbackClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("print(1)");
    EXPECT_EQ(client.readUntil("> "), "1\r\n> ");

    // Far beyond the default 180 s, so a limit still in force would close the session on the wake.
    clock.advance(24h);
    server.wake();
    client.send("print(2)");
    EXPECT_EQ(client.readUntil("> "), "2\r\n> ");
    const std::string log = server.stopAndReadLog();
    EXPECT_EQ(log.find("idle for"), std::string::npos) << log;
}

TEST(ModuleServer, StopsWhileAClientIsConnected)
{
    RunningServer server;
    LoopbackClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("print(1)");
    EXPECT_EQ(client.readUntil("> "), "1\r\n> ");
    // Stops and joins the server while the session is open; the client must then see its
    // connection closed.
    const std::string log = server.stopAndReadLog();
    std::string rest;
    EXPECT_TRUE(client.waitForClose(rest));
    EXPECT_NE(log.find("stopped"), std::string::npos);
}

} // namespace
