// The component against GNU inetutils telnetd, started per connection by socat in place of inetd,
// with a script the test writes in place of login.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventLoop.h"
#include "ProgramOutput.h"
#include "RealPeerSession.h"

namespace {

using namespace realpeers;

class InetutilsTelnetd : public RealPeerSession {
protected:
    void SetUp() override
    {
        RequireProgram("socat", "socat", socat);
        RequireProgram("telnetd", "inetutils-telnetd", telnetd);
    }

    // telnetd drops the output of a program that ends at once, hence the pause at the end.
    void Serve(const std::string& Body)
    {
        const std::string program = dir.WriteScript("program.sh", Body + "sleep 1\n");
        StartServer([&](int Port) {
            return std::vector<std::string>{
                socat,
                "TCP-LISTEN:" + std::to_string(Port) + ",bind=127.0.0.1,reuseaddr,fork",
                "EXEC:" + telnetd + " -h -E " + program + ",nofork",
            };
        });
    }

    std::string socat, telnetd;
};

TEST_F(InetutilsTelnetd, ProgramRunsAsDumbTerminalAndItsOutputArrivesFreeOfCommands)
{
    ASSERT_NO_FATAL_FAILURE(Serve("echo \"TERM=$TERM\"\n" + ProgramOutputScript()));
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    ASSERT_TRUE(WaitForText("end\r\n")) << Diagnostics();
    EXPECT_EQ(text, "TERM=dumb\r\n" + ExpectedProgramOutput(&ProgramOutputCase::viaTelnetd)) << Diagnostics();

    // telnetd first asks the client to echo, then takes echoing over itself.
    const auto statuses = Statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), tcmPeerEchoes);

    EXPECT_TRUE(ProcessEventsUntil([&] { return !telnet->IsOpen(); }, kTimeout)) << "the session outlived the program\n"
                                                                                 << Diagnostics();
    EXPECT_EQ(text, "TERM=dumb\r\n" + ExpectedProgramOutput(&ProgramOutputCase::viaTelnetd));
}

TEST_F(InetutilsTelnetd, SentLineReachesTheProgramAndTheTerminalEchoesIt)
{
    ASSERT_NO_FATAL_FAILURE(Serve("echo ready\nread line\necho \"got:$line\"\necho end\n"));
    ASSERT_NO_FATAL_FAILURE(OpenSession());
    ASSERT_TRUE(WaitForText("ready\r\n")) << Diagnostics();
    telnet->SendText("print(node.heap())\r\n");
    ASSERT_TRUE(WaitForText("end\r\n")) << Diagnostics();
    EXPECT_EQ(text, "ready\r\nprint(node.heap())\r\ngot:print(node.heap())\r\nend\r\n") << Diagnostics();
}

} // namespace
