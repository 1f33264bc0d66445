// The receive thread's wait for the socket, made to fail: this suite is linked with --wrap=poll,
// so that every poll of the component goes through the stand-in below.

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "EventLoop.h"
#include "FakeModule.h"
#include "ProcessResources.h"
#include "TIdTelnet.h"

namespace {

// The error the receive thread's next waits fail with; 0 while they run as usual.
std::atomic<int> failReceiveWaitsWith{0};

// The receive thread waits for its socket and its wake signal, both for reading, without a time
// limit; no other wait of the component or the fake module looks like that.
bool IsReceiveWait(const pollfd* Fds, nfds_t Count, int Timeout)
{
    return Count == 2 && Timeout == -1 && Fds[0].events == POLLIN && Fds[1].events == POLLIN;
}

} // namespace

extern "C" int __real_poll(pollfd* Fds, nfds_t Count, int Timeout); // NOLINT(bugprone-reserved-identifier)

extern "C" int __wrap_poll(pollfd* Fds, nfds_t Count, int Timeout) // NOLINT(bugprone-reserved-identifier)
{
    if (const int error = failReceiveWaitsWith.load(); error != 0 && IsReceiveWait(Fds, Count, Timeout)) {
        errno = error;
        return -1;
    }
    return __real_poll(Fds, Count, Timeout);
}

namespace {

// A wait that keeps failing would otherwise hand on an empty block again and again, each an empty
// line in the terminal area, for as long as the failure lasts.
TEST(ReceiveWaitFailure, EndsTheReceiveThreadOnceInsteadOfHandingOnEmptyBlocks)
{
    FakeModule module;
    TIdTelnet telnet(nullptr);
    telnet.Host = "127.0.0.1";
    telnet.Port = module.Port();
    std::string text;
    int dataEvents = 0;
    // The first block's hand-off holds the receive thread, so its next wait is the first to fail.
    telnet.OnDataAvailable = [&](AnsiString Buffer) {
        ++dataEvents;
        text += Buffer;
        failReceiveWaitsWith.store(ENOMEM);
    };
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient());
    module.Send("> ");
    ASSERT_TRUE(ProcessEventsUntil([&] { return dataEvents >= 1; }));
    const bool ended = ProcessEventsUntil([] { return ProcessResources::Now().receiveThreads == 0; });
    failReceiveWaitsWith.store(0);
    ASSERT_TRUE(ended) << "the receive thread went on after its wait failed";
    EXPECT_EQ(dataEvents, 1) << "empty blocks were handed on after the failure";
    EXPECT_EQ(text, "> ");
    EXPECT_TRUE(telnet.IsOpen()) << "a receive error leaves the socket open until CloseSession";

    telnet.CloseSession();
    ASSERT_TRUE(module.WaitClientClosed());
    telnet.OpenSession();
    ASSERT_TRUE(module.WaitForClient(2));
    telnet.SendText("print(1)");
    ASSERT_TRUE(module.WaitReceived(8));
    EXPECT_EQ(module.Received(), "print(1)");
    telnet.CloseSession();
}

} // namespace
