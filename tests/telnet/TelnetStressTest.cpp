// Two writers on one connection and sessions racing the module's close. Meant to run clean under
// ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>

#include "EventLoop.h"
#include "FakeModule.h"
#include "PlatformFacts.h"
#include "ProcessResources.h"
#include "TIdTelnet.h"

using namespace std::chrono_literals;

namespace {

// Under wine every small send passes through the wine server: the same flood takes about 25 s.
const auto kDeliveryLimit = SmallSendsAreFast() ? 30s : 120s;

std::string Command(int i) { return "print(" + std::to_string(i) + ")"; }

// The main thread sends commands while the module floods DO TERMINAL-TYPE requests, so the
// receive thread writes replies at the same time. Every command must arrive in one piece.
TEST(TelnetStress, CommandsAndRepliesNeverInterleave)
{
    FakeModule module;
    TIdTelnet telnet(nullptr);
    telnet.Host = "127.0.0.1";
    telnet.Port = module.Port();
    std::atomic<size_t> received{0};
    telnet.OnDataAvailable = [&](AnsiString Buffer) { received += Buffer.size(); };
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());

    constexpr int kRequests = 20000;
    constexpr int kCommands = 2000;
    std::thread flood([&] {
        const std::string request = {char(255), char(253), char(24)};
        std::string chunk;
        for (int i = 0; i < 100; ++i) chunk += request;
        for (int i = 0; i < kRequests / 100; ++i) module.Send(chunk);
    });
    std::string expected;
    for (int i = 0; i < kCommands; ++i) {
        telnet.SendText(Command(i));
        expected += Command(i);
        if (i % 50 == 0) ProcessPendingEvents();
    }
    flood.join();
    const size_t total = expected.size() + 3 * size_t(kRequests);
    ASSERT_TRUE(ProcessEventsUntil([&] { return module.Received().size() >= total; }, kDeliveryLimit))
        << module.Received().size() << " of " << total << " received " << received;

    // Take the three-byte replies out; what is left must be the commands, each contiguous.
    const std::string wire = module.Received();
    std::string commands;
    int replies = 0;
    for (size_t i = 0; i < wire.size();) {
        if (static_cast<unsigned char>(wire[i]) == 255) {
            ASSERT_EQ(wire.substr(i, 3), std::string({char(255), char(251), char(24)})) << "at " << i;
            ++replies;
            i += 3;
        } else {
            commands += wire[i++];
        }
    }
    EXPECT_EQ(replies, kRequests);
    EXPECT_EQ(commands, expected);
    // Replies never cut a command: each command's bytes are adjacent on the wire.
    size_t from = 0;
    for (int i = 0; i < kCommands; ++i) {
        const size_t at = wire.find(Command(i), from);
        ASSERT_NE(at, std::string::npos) << "command " << i << " was split";
        from = at + Command(i).size();
    }
}

// Opening and closing while the module closes the connection by itself at the same moment.
TEST(TelnetStress, SessionsRacingTheModulesClose)
{
    FakeModule module;
    TIdTelnet telnet(nullptr);
    telnet.Host = "127.0.0.1";
    telnet.Port = module.Port();
    std::string text;
    telnet.OnDataAvailable = [&](AnsiString Buffer) { text += Buffer; };
    for (int round = 1; round <= 100; ++round) {
        if (!telnet.IsOpen()) telnet.OpenSession();
        ASSERT_TRUE(module.WaitForClient(round));
        module.Send(std::to_string(round) + ";");
        std::thread closer([&] { module.Close(); });
        if (round % 2 == 0) ProcessPendingEvents();
        if (telnet.IsOpen()) telnet.CloseSession();
        closer.join();
        if (round % 3 == 0) ProcessEventsFor(2ms);
    }
    ASSERT_TRUE(ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; }));
    EXPECT_FALSE(telnet.IsOpen());
    // Whatever each session got to read came from its own connection, once, in session order.
    int last = 0;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ';');) {
        ASSERT_FALSE(part.empty()) << text;
        const int round = std::stoi(part);
        EXPECT_GT(round, last) << text;
        last = round;
    }
}

} // namespace
