// Runs the modsim program itself, as the application's tests will.
#include "LoopbackClient.h"
#include "UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs one instance of the program as a child, with its standard output on a pipe. Holds at most
// one unreaped child: pid_ is positive while there is one and -1 after a failed start or once
// stopWith() has collected it.
class ModsimProcess {
public:
    explicit ModsimProcess(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        UniqueFd readEnd(fds[0]);
        // Local on purpose: the parent's copy of the write end closes when the constructor
        // returns. If it stayed open, firstLine() would never see end of file after the child
        // exits and would sit out its poll timeout.
        UniqueFd writeEnd(fds[1]);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, readEnd.get());
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        // The program name goes in before any pointer is taken, because inserting into the vector
        // later could move the strings and leave argv dangling.
        args.insert(args.begin(), MODSIM_PROGRAM);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed spawn may leave pid_ unspecified, so it is set back to -1 to keep the
        // destructor and stopWith() from signalling a stranger.
        if (::posix_spawn(&pid_, MODSIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        stdout_ = std::move(readEnd);
    }

    ~ModsimProcess()
    {
        // Reached with a live child when a failed ASSERT leaves the test early. SIGKILL cannot be
        // ignored, so the wait ends.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The first line the program prints, or what it printed before giving up or exiting.
    std::string firstLine()
    {
        std::string line;
        char c;
        pollfd pfd{stdout_.get(), POLLIN, 0};
        // The five seconds apply to each byte, not to the whole line. End of file makes read
        // return 0 and ends the loop with what has arrived.
        while (::poll(&pfd, 1, 5000) > 0 && ::read(stdout_.get(), &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // Sends `sig` and returns the exit status, or -1.
    int stopWith(int sig)
    {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the pid may be reused by the system, so the destructor must not signal it.
        pid_ = -1;
        // A child killed by the signal gives -1, so a 0 proves that the program caught the signal
        // and exited by itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    UniqueFd stdout_;
};

class ModsimProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pid keeps test processes running in parallel out of each other's directory.
        dir_ = fs::temp_directory_path() / ("modsim-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ModsimProgram, AnnouncesItsPortServesTheConfiguredModuleAndExitsOnSignals)
{
    const fs::path config = dir_ / "module.ini";
    std::ofstream(config) << "[module]\nchipid=777\nconnect_delay_ms=0\n[network]\nssid=Bench\npassword=benchpass\n";
    const fs::path log = dir_ / "modsim.log";

    for (const int sig : {SIGTERM, SIGINT}) {
        // Port 0 lets the system choose a free port, which the test then learns from the
        // announcement.
        ModsimProcess modsim({"--port", "0", "--config", config.string(), "--log", log.string()});
        const std::string line = modsim.firstLine();
        constexpr std::string_view announcement = "modsim: listening on 127.0.0.1:";
        ASSERT_TRUE(line.starts_with(announcement)) << line;
        const auto port = static_cast<std::uint16_t>(std::stoi(line.substr(announcement.size())));
        ASSERT_NE(port, 0);

        LoopbackClient client(port);
        ASSERT_TRUE(client.connected());
        client.send("wifi.sta.config('Bench', 'benchpass') print(node.chipid(), wifi.sta.getip())");
        EXPECT_EQ(client.readUntil("> "), "777\t192.168.1.57\t255.255.255.0\t192.168.1.1\r\n> ");

        EXPECT_EQ(modsim.stopWith(sig), 0);
    }
    // The log holds credentials as hex bytes: 42 65 6e 63 68 is "Bench".
    EXPECT_NE(readFile(log).find("sta.config ssid=42656e6368 pwd=62656e636870617373"), std::string::npos);
}

TEST_F(ModsimProgram, RefusesBadArguments)
{
    const fs::path broken = dir_ / "broken.ini";
    std::ofstream(broken) << "[module]\nchipid=many\n";
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "70000"}, {"--port"}, {"--bind", "localhost"}, {"--config", broken.string()}, {"--frobnicate"},
    };
    for (const auto& args : cases) {
        ModsimProcess modsim(args);
        // A refused start prints nothing on standard output, so the line is empty.
        EXPECT_EQ(modsim.firstLine(), "") << args.front();
        EXPECT_NE(modsim.stopWith(SIGTERM), 0) << args.front();
    }
}

} // namespace
