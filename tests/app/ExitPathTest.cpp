// Ending the program from every state it can be in: the request comes from outside (on Linux a
// signal, on Windows the session's end or the console's keys), the window closes as if the user had closed it, the
// settings are written and the message loop ends promptly. A request cannot be taken back, so every test runs in a
// process of its own (ctest starts one per test).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "HangingListener.h"
#include "ProbeProcess.h"
#include "ProcessResources.h"
#include "ProfileLock.h"
#include "TerminationRequest.h"
#include "WindowDriver.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kWriteBits =
    std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write;

std::string ReadFile(const char* Name)
{
    std::ifstream in(Name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ExitPath : public FormFixture {
protected:
    void SetUp() override
    {
        CreateForm();
        Form1->Edit1->SetText("127.0.0.1");
    }

    // Runs the message loop as the entry routine does, with Action queued first; returns how long
    // the loop ran. Something in Action must ask the program to end.
    Clock::duration RunWith(const std::function<void()>& Action)
    {
        PostToLoop([&] { Action(); });
        const auto start = Clock::now();
        application->Run();
        return Clock::now() - start;
    }

    // The same with the termination request sent After later.
    Clock::duration RunAndTerminate(const std::function<void()>& Action, std::chrono::milliseconds After)
    {
        std::thread terminator([After] {
            std::this_thread::sleep_for(After);
            RequestOwnEnd();
        });
        const auto ran = RunWith(Action);
        terminator.join();
        return ran;
    }

    void ExpectOrderlyEnd(const std::string& port, const std::string& address = "127.0.0.1")
    {
        EXPECT_EQ(ReadSettings(), "[Edits]\r\nEdit1=" + address + "\r\nEdit2=" + port + "\r\n");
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

// The console's keys can come as soon as the program listens for them, before its loop does: the
// loop still ends at once.
TEST_F(ExitPath, RequestedBeforeTheLoopRuns)
{
    Form1->Edit2->SetText("2323");
    TerminationRequest::Install();
    RequestOwnEnd();
    const auto start = Clock::now();
    application->Run();
    EXPECT_LT(Clock::now() - start, 5s);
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

// A name whose lookup never answers (its DNS server stays silent): the request ends the wait for
// it, and the lookup, left behind, has its answer dropped.
TEST_F(ExitPath, WhileLookingUpTheName)
{
    std::promise<void> release;
    Form1->IdTelnet1->LookUpName = [released = release.get_future().share()](const std::string&) -> uint32_t {
        RequestOwnEnd();
        released.wait_for(30s); // bounds a failing run
        throw EIdSocketError(11002, "Nonauthoritative host not found.");
    };
    const auto ran = RunWith([&] {
        Form1->Edit1->SetText("module.test");
        Form1->Edit2->SetText("23");
        WindowDriver::Click(Form1->Button1);
    });
    release.set_value();
    EXPECT_LT(ran, 5s);
    EXPECT_TRUE(boxes.empty()) << "a box nobody can answer: " << boxes.front();
    EXPECT_EQ(Status(), "Disconnect");
    ExpectOrderlyEnd("23", "module.test");
}

// A request during SET STA's pauses ends the command where it stands: nothing more goes to the
// module (the password least of all), and the window closes the orderly way.
TEST_F(ExitPath, WhileSetStaPausesBeforeItsFirstSend)
{
    FakeModule module;
    const std::string port = std::to_string(module.Port());
    const auto ran = RunWith([&] {
        PressOpen(port);
        Form1->Edit3->SetText("HomeNet");
        Form1->Edit4->SetText("secret123");
        RequestOwnEnd();
        Form1->Button6->Click();
    });
    EXPECT_LT(ran, 8s);
    ExpectOrderlyEnd(port);
    ASSERT_TRUE(module.WaitClientClosed());
    EXPECT_EQ(module.Received(), "");
}

TEST_F(ExitPath, WhileSetStaPausesBetweenItsSends)
{
    FakeModule module;
    const std::string mode = "wifi.setmode(wifi.STATIONAP)";
    // the request comes once the mode text has arrived, so in the pause after it
    module.OnReceive([mode, seen = std::string()](std::string_view Block) mutable {
        const bool had = seen.size() >= mode.size();
        seen += Block;
        if (!had && seen.size() >= mode.size()) RequestOwnEnd();
        return std::string();
    });
    const std::string port = std::to_string(module.Port());
    const auto ran = RunWith([&] {
        PressOpen(port);
        Form1->Edit3->SetText("HomeNet");
        Form1->Edit4->SetText("secret123");
        Form1->Button6->Click();
    });
    EXPECT_LT(ran, 8s);
    ExpectOrderlyEnd(port);
    ASSERT_TRUE(module.WaitClientClosed());
    EXPECT_EQ(module.Received(), mode);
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
    // The flood goes on until the end is checked, so a loop kept from its end by the hand-offs would
    // never end: the limit only bounds that failure, and a loaded machine may take long.
    EXPECT_LT(ran, 60s);
    EXPECT_EQ(Status(), "Connect");
    ExpectOrderlyEnd(port);
    stop = true;
    module.Close();
    flood.join();
}

// Before its loop runs the program reads its settings, which may take long (a slow disk, a large
// file). A request that comes meanwhile is kept, and the loop then ends the program the orderly
// way.
using ExitWhileStarting = FormFixture;

TEST_F(ExitWhileStarting, RequestedBeforeTheSettingsAreRead)
{
    WriteSettings("[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2398\r\n");
    RequestOwnEnd();
    CreateForm();
    EXPECT_EQ(Form1->Edit1->Text(), "10.0.0.7");
    Form1->Edit2->SetText("2399");
    const auto start = Clock::now();
    application->Run();
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(ReadSettings(), "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2399\r\n");
}

// The real program: a termination request gives exit code 0 and written settings.
TEST(ExitProcess, TerminationEndsWithExitCodeZero)
{
    ScopedWorkDir dir;
    ProbeProcess program(KELVARA_PROGRAM);
    const EndRequest request = ProbeProcess::EndRequests().front();
    ASSERT_TRUE(program.AwaitReadyForRequest()) << "the program never caught the request";
    program.RequestEnd(request);
    const auto code = program.WaitForExit(10s);
    ASSERT_TRUE(code) << "still running after the request";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(ReadFile("kelvara.ini"), "[Edits]\r\nEdit1=192.168.4.1\r\nEdit2=23\r\n");
}

// The same for a request that comes before the loop runs, while the window is made and reads its
// settings.
TEST(ExitProcess, RequestBeforeTheLoopEndsWithExitCodeZero)
{
    ScopedWorkDir dir;
    ProbeProcess program(KELVARA_EXIT_PROBE, "end-before-loop");
    const auto code = program.WaitForExit(10s);
    ASSERT_TRUE(code) << "still running after the request";
    EXPECT_EQ(*code, 0) << program.Stderr();
    EXPECT_EQ(ReadFile("kelvara.ini"), "[Edits]\r\nEdit1=192.168.4.1\r\nEdit2=23\r\n");
}

// A port where nothing listens, so that OPEN is refused at once.
uint16_t RefusingPort()
{
    const FakeModule gone;
    return gone.Port();
}

// A termination request ends the real entry routine within a second with exit code 0, whatever
// the close handler does and whatever box is up; nobody is there to answer a box, so a failure
// goes to standard error. Each way the platform has to ask, from each state.
struct Ending {
    const char* name;
    bool writable;
    // What the user does first ("open" towards a refused port), and the box that it leaves up when
    // the request comes.
    std::string action;
    std::string box;
    // The failure reported on standard error, or none.
    std::string failure;
    // Another writer of the settings file holds its lock when the request comes: the close does
    // not wait for it.
    bool lockHeld = false;
};

const std::string kUnwritable = "Unable to write to ./kelvara.ini.";
const Ending kEndings[] = {
    {"WritableFile", true, "", "", ""},
    {"UnwritableFile", false, "", "", kUnwritable},
    {"UnwritableFile_TheClosesFailureUp", false, "close", kUnwritable, kUnwritable},
    {"WritableFile_ARefusedOpensBoxUp", true, "open", "server not responding.", ""},
    {"UnwritableFile_ARefusedOpensBoxUp", false, "open", "server not responding.", kUnwritable},
    {"WritableFile_AnotherWriterHoldsTheLock", true, "", "", "", true},
};

class ExitRequest : public ::testing::TestWithParam<std::tuple<EndRequest, Ending>> {};

TEST_P(ExitRequest, EndsTheProgramWithoutWaitingForTheBoxOrTheLock)
{
    const auto& [request, c] = GetParam();
    if (const std::string why = ProbeProcess::Unavailable(request); !why.empty()) GTEST_SKIP() << why;
    if (!c.box.empty() && request.NotWithABoxUp != nullptr) GTEST_SKIP() << request.NotWithABoxUp;
    const std::string refused = std::to_string(RefusingPort());
    const std::string kOriginal = "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2398\r\n";
    ScopedWorkDir dir;
    std::ofstream("kelvara.ini", std::ios::binary) << kOriginal;
    // No write permission counts as read-only, also for root.
    if (!c.writable) std::filesystem::permissions("kelvara.ini", std::filesystem::perms::all & ~kWriteBits);
    ProbeProcess program(KELVARA_EXIT_PROBE);
    ASSERT_TRUE(program.WaitForLine("window"));
    if (!c.action.empty()) {
        program.Send(c.action == "open" ? "open " + refused : c.action);
        ASSERT_TRUE(program.WaitForLine("box " + c.box));
    }
    std::optional<ProfileLock> otherWriter;
    if (c.lockHeld) {
        otherWriter.emplace("kelvara.ini");
        ASSERT_TRUE(otherWriter->Held());
    }

    program.RequestEnd(request);
    const std::string port = c.action == "open" ? refused : "2398";
    const std::string address = c.action == "open" ? "127.0.0.1" : "10.0.0.7";
    const std::string expected = c.writable ? "[Edits]\r\nEdit1=" + address + "\r\nEdit2=" + port + "\r\n" : kOriginal;
    // The system may end the program as soon as such a request returns.
    if (request.FinishedOnReturn) {
        EXPECT_EQ(ReadFile("kelvara.ini"), expected) << "not written when the request returned";
    }
    // From its arrival (none when the program ended first).
    if (request.Announced) program.WaitForLine("request");
    // A box nobody answers would keep the program for good, another writer's lock until the
    // lock's own longest wait: half of that tells either apart from a slow machine's exit.
    const auto limit = std::chrono::milliseconds(ProfileLock::kLongestWaitMs / 2);
    const auto code = program.WaitForExit(limit);
    ASSERT_TRUE(code) << "still running " << limit.count()
                      << " ms after the request; standard error: " << program.Stderr();
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(program.NextLine(0ms), std::nullopt) << "a box shown after the request";

    const std::string errors = program.Stderr();
    if (c.failure.empty()) {
        EXPECT_EQ(errors.find("Unable"), std::string::npos) << errors;
    } else {
        // Reported once: by the close handler's run on the request, not by the box it closed.
        EXPECT_NE(errors.find(": " + c.failure + "\n"), std::string::npos) << errors;
        EXPECT_EQ(errors.find(c.failure), errors.rfind(c.failure)) << errors;
    }
    EXPECT_EQ(ReadFile("kelvara.ini"), expected);
    std::filesystem::permissions("kelvara.ini", kWriteBits, std::filesystem::perm_options::add);
}

void PrintTo(const Ending& E, std::ostream* Out) { *Out << E.name; }

INSTANTIATE_TEST_SUITE_P(EachRequestAndState, ExitRequest,
                         ::testing::Combine(::testing::ValuesIn(ProbeProcess::EndRequests()),
                                            ::testing::ValuesIn(kEndings)),
                         [](const auto& Info) {
                             return std::string(std::get<0>(Info.param).Name) + "_" + std::get<1>(Info.param).name;
                         });

} // namespace
