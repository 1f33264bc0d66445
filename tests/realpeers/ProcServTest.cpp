// The component against procServ, a process server of another family: it negotiates on its own
// (WILL ECHO, DO LINEMODE at the end of its greeting) and passes the terminal's bytes on unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "ProgramOutput.h"
#include "RealPeerSession.h"

namespace {

using namespace realpeers;

class ProcServ : public RealPeerSession {
protected:
    void SetUp() override { RequireProgram("procServ", "procserv", procServ); }

    // procServ may greet a client before its program runs and drops the input it gets meanwhile;
    // so the client starts the program (--wait, then ^R) and the program says when it reads.
    void Serve(const std::string& Body)
    {
        const std::string program = dir.WriteScript("program.sh", "echo ready\nread line\necho \"got:$line\"\n" + Body);
        StartServer([&](int Port) {
            return std::vector<std::string>{
                procServ,          "--foreground", "--quiet", "--wait",
                "--noautorestart", "--name",       "kv",      "127.0.0.1:" + std::to_string(Port),
                program,
            };
        });
    }

    // The greeting ends with the echo negotiation; once that has been answered the session is up.
    void OpenAndAwaitGreeting()
    {
        ASSERT_NO_FATAL_FAILURE(OpenSession());
        ASSERT_TRUE(WaitForStatus(tcmPeerEchoes)) << Diagnostics();
    }

    void StartProgram()
    {
        telnet->SendText("\x12"); // procServ's restart command, ^R
        ASSERT_TRUE(WaitForText("ready\r\n")) << Diagnostics();
    }

    std::string procServ;
};

TEST_F(ProcServ, NegotiatesAndTheProgramsOutputArrivesFreeOfCommands)
{
    ASSERT_NO_FATAL_FAILURE(Serve(ProgramOutputScript() + "sleep 1\n"));
    ASSERT_NO_FATAL_FAILURE(OpenAndAwaitGreeting());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    telnet->SendText("hello\r\n");
    ASSERT_TRUE(WaitForText("end\r\n")) << Diagnostics();

    const size_t ready = text.find("ready\r\n");
    const std::string greeting = text.substr(0, ready);
    EXPECT_NE(greeting.find("procServ"), std::string::npos) << Diagnostics();
    EXPECT_EQ(greeting.find('\xff'), std::string::npos) << Diagnostics();
    // The terminal echoes the carriage return and the line feed as one line end each.
    EXPECT_EQ(text.substr(ready),
              "ready\r\nhello\r\n\r\ngot:hello\r\n" + ExpectedProgramOutput(&ProgramOutputCase::viaProcServ))
        << Diagnostics();
    EXPECT_EQ(Statuses(), std::vector<TTelnetCommand>{tcmPeerEchoes});
}

TEST_F(ProcServ, ASecondSessionIsGreetedAndServedLikeTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(Serve("sleep 1\n"));
    ASSERT_NO_FATAL_FAILURE(OpenAndAwaitGreeting());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    telnet->CloseSession();
    EXPECT_FALSE(telnet->IsOpen());

    text.clear();
    ClearStatuses();
    ASSERT_NO_FATAL_FAILURE(OpenAndAwaitGreeting());
    telnet->SendText("again\r\n");
    ASSERT_TRUE(WaitForText("got:again\r\n")) << Diagnostics();
    EXPECT_NE(text.find("procServ"), std::string::npos) << Diagnostics();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\xff'), 0) << Diagnostics();
    EXPECT_EQ(Statuses(), std::vector<TTelnetCommand>{tcmPeerEchoes});
}

} // namespace
