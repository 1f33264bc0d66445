/*
 * Runs a child program with its standard output on a pipe and learns from the first line where it
 * can be reached. The constructor forks, executes and blocks until that line arrives, so the port
 * or serial line is settled before other methods run. Stop() and the destructor both end and reap
 * the child; they share pid_, which is positive only while there is a child left to reap.
 */
#include "ModsimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kAnnouncement = "modsim: listening on 127.0.0.1:";
constexpr std::string_view kSerialAnnouncement = "modsim: serial line ";

// The first line on Fd, or what arrived of it before the timeout or the end of the stream.
std::string ReadLine(int Fd, std::chrono::milliseconds Timeout)
{
    // One deadline covers the whole line, so output trickling in byte by byte cannot extend the
    // wait.
    const auto deadline = Clock::now() + Timeout;
    std::string line;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{Fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) return line;
        char c;
        if (::read(Fd, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
}

} // namespace

ModsimProcess::ModsimProcess(std::filesystem::path LogPath, const std::vector<std::string>& Options)
    : logPath_(std::move(LogPath))
{
    std::vector<std::string> args = {MODSIM_PROGRAM, "--port", "0", "--log", logPath_.string()};
    args.insert(args.end(), Options.begin(), Options.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of args, which must stay unchanged from here until exec.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    const std::string errorsPath = logPath_.string() + ".stderr";
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A signal mask survives exec, so the child gets an empty one: an inherited block on SIGTERM
    // would make Stop() time out.
    sigset_t none;
    sigemptyset(&none);
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec: the test process has other threads. A test
        // run that is killed must not leave the simulator behind, still listening.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl, no death signal would come; a changed parent id
        // reveals that.
        if (::getppid() != parent) ::_exit(127);
        ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::dup2(out[1], STDOUT_FILENO);
        if (errors >= 0) ::dup2(errors, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (errors >= 0) ::close(errors);
    stdout_ = out[0];
    if (pid_ < 0) return;

    // The write end is closed above, so a child that exits early ends the stream and this returns
    // without waiting the full 10 s.
    announcement_ = ReadLine(stdout_, std::chrono::seconds(10));
    if (announcement_.starts_with(kAnnouncement)) {
        const int port = std::atoi(announcement_.c_str() + kAnnouncement.size());
        if (port > 0 && port < 65536) port_ = uint16_t(port);
    }
    if (announcement_.starts_with(kSerialAnnouncement)) line_ = announcement_.substr(kSerialAnnouncement.size());
}

ModsimProcess::~ModsimProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
}

std::string ModsimProcess::Log() const
{
    std::ifstream in(logPath_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int ModsimProcess::Stop()
{
    if (pid_ <= 0) return -1;
    const pid_t pid = pid_;
    // Cleared before waiting, so the destructor cannot signal a reaped id and a second Stop()
    // returns -1.
    pid_ = -1;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
