// Ending the program from every state it can be in: the request comes as SIGTERM (the session
// ending, or Ctrl+C), the window closes as if the user had closed it, the settings are written
// and the message loop ends promptly. A request cannot be taken back, so every test runs in a
// process of its own (ctest starts one per test).

#include <gtest/gtest.h>

#include <QTimer>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "ProbeProcess.h"
#include "ProcessResources.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

// A port on which connecting hangs: its one-place backlog is already taken, so the kernel drops
// further SYNs and the client keeps retrying, as towards an address where nothing answers.
class HangingListener {
public:
    HangingListener()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::listen(listen_, 0);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~HangingListener()
    {
        ::close(filler_);
        ::close(listen_);
    }
    uint16_t Port() const { return port_; }

private:
    int listen_ = -1, filler_ = -1;
    uint16_t port_ = 0;
};

class ExitPath : public FormFixture {
protected:
    void SetUp() override
    {
        CreateForm();
        Form1->Edit1->SetText("127.0.0.1");
    }

    // Runs the message loop as the entry routine does, with Action queued first and the
    // termination request sent After later; returns how long the loop ran.
    Clock::duration RunAndTerminate(std::function<void()> Action, std::chrono::milliseconds After)
    {
        QTimer::singleShot(0, [&] { Action(); });
        std::thread terminator([After] {
            std::this_thread::sleep_for(After);
            ::kill(::getpid(), SIGTERM);
        });
        const auto start = Clock::now();
        application->Run();
        const auto ran = Clock::now() - start;
        terminator.join();
        return ran;
    }

    void ExpectOrderlyEnd(const std::string& port)
    {
        EXPECT_EQ(ReadSettings(), "[Edits]\r\nEdit1=127.0.0.1\r\nEdit2=" + port + "\r\n");
        DestroyApplication();
        EXPECT_TRUE(ProcessEventsUntil([&] { return ProcessResources::Now().receiveThreads == 0; }))
            << "a receive thread outlived the window";
    }
};

TEST_F(ExitPath, WhileIdle)
{
    Form1->Edit2->SetText("2323");
    EXPECT_LT(RunAndTerminate([] {}, 200ms), 5s);
    ExpectOrderlyEnd("2323");
}

// The connect would wait about 21 s for an answer; the request ends it at once.
TEST_F(ExitPath, WhileConnecting)
{
    HangingListener hanging;
    const std::string port = std::to_string(hanging.Port());
    EXPECT_LT(RunAndTerminate([&] { PressOpen(port); }, 500ms), 5s);
    EXPECT_TRUE(boxes.empty()) << "a box nobody can answer: " << boxes.front();
    EXPECT_EQ(Status(), "Disconnect");
    ExpectOrderlyEnd(port);
}

// The pauses of SET STA run to their end, the run sends both texts, then the window closes.
TEST_F(ExitPath, WhileSetStaPauses)
{
    FakeModule module;
    const std::string port = std::to_string(module.Port());
    const auto ran = RunAndTerminate(
        [&] {
            PressOpen(port);
            Form1->Edit3->SetText("HomeNet");
            Form1->Edit4->SetText("secret123");
            Form1->Button6->Click();
        },
        700ms);
    EXPECT_LT(ran, 8s);
    EXPECT_EQ(module.Received(), "wifi.setmode(wifi.STATIONAP)wifi.sta.config(\"HomeNet\",\"secret123\")");
    ExpectOrderlyEnd(port);
}

// The module keeps the receive thread busy handing text over while the loop is asked to end.
TEST_F(ExitPath, WhileTheModuleFloods)
{
    FakeModule module;
    const std::string port = std::to_string(module.Port());
    std::atomic<bool> stop{false};
    std::thread flood;
    const auto ran = RunAndTerminate(
        [&] {
            PressOpen(port);
            flood = std::thread([&] {
                const std::string chunk(8192, 'x');
                while (!stop) module.Send(chunk + "\r\n");
            });
        },
        500ms);
    EXPECT_LT(ran, 5s);
    EXPECT_EQ(Status(), "Connect");
    ExpectOrderlyEnd(port);
    stop = true;
    module.Close();
    flood.join();
}

// The real program: a termination request gives exit code 0 and written settings.
TEST(ExitProcess, TerminationEndsWithExitCodeZero)
{
    ScopedWorkDir dir;
    const char* program = KELVARA_PROGRAM;
    char* const argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(1500ms); // up and showing its window
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + 10s;
    while (::waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in("kelvara.ini", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(settings, "[Edits]\r\nEdit1=192.168.4.1\r\nEdit2=23\r\n");
}

// A port where nothing listens, so that OPEN is refused at once.
uint16_t RefusingPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

std::string ReadFile(const char* Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A termination request ends the real entry routine within a second with exit code 0, whatever
// the close handler does and whatever box is up; nobody is there to answer a box, so a failure
// goes to standard error.
struct Ending {
    const char* name;
    int signal;
    bool writable;
    // What the user does first, and the box that it leaves up when the signal comes.
    std::string action;
    std::string box;
    // The failure reported on standard error, or none.
    std::string failure;
};

TEST(ExitProcess, ATerminationRequestEndsTheProgramWithinASecond)
{
    const std::string refused = std::to_string(RefusingPort());
    const std::string kOriginal = "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2398\r\n";
    const std::string kUnwritable = "Unable to write to ./kelvara.ini.";
    const Ending kCases[] = {
        {"writable file", SIGTERM, true, "", "", ""},
        {"unwritable file", SIGTERM, false, "", "", kUnwritable},
        {"unwritable file, Ctrl+C", SIGINT, false, "", "", kUnwritable},
        {"unwritable file, the session ending", SIGHUP, false, "", "", kUnwritable},
        {"unwritable file, the close's write failure up", SIGTERM, false, "close", kUnwritable, kUnwritable},
        {"writable file, a refused OPEN's box up", SIGTERM, true, "open " + refused, "server not responding.", ""},
        {"unwritable file, a refused OPEN's box up", SIGTERM, false, "open " + refused, "server not responding.",
         kUnwritable},
    };
    for (const Ending& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedWorkDir dir;
        std::ofstream("kelvara.ini", std::ios::binary) << kOriginal;
        // No write bit counts as read-only, also for root.
        if (!c.writable) ::chmod("kelvara.ini", 0444);
        ProbeProcess program(KELVARA_EXIT_PROBE);
        ASSERT_TRUE(program.WaitForLine("window"));
        if (!c.action.empty()) {
            program.Send(c.action);
            ASSERT_TRUE(program.WaitForLine("box " + c.box));
        }

        program.Signal(c.signal);
        const auto status = program.WaitForExit(1s);
        ASSERT_TRUE(status) << "still running a second after the request";
        ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_EQ(program.NextLine(0ms), std::nullopt) << "a box shown after the request";

        const std::string errors = program.Stderr();
        if (c.failure.empty()) {
            EXPECT_EQ(errors.find("Unable"), std::string::npos) << errors;
        } else {
            // Reported once: by the close handler's run on the request, not by the box it closed.
            EXPECT_NE(errors.find(": " + c.failure + "\n"), std::string::npos) << errors;
            EXPECT_EQ(errors.find(c.failure), errors.rfind(c.failure)) << errors;
        }
        const std::string port = c.action.empty() ? "2398" : refused;
        const std::string address = c.action.empty() ? "10.0.0.7" : "127.0.0.1";
        EXPECT_EQ(ReadFile("kelvara.ini"),
                  c.writable ? "[Edits]\r\nEdit1=" + address + "\r\nEdit2=" + port + "\r\n" : kOriginal);
    }
}

} // namespace
