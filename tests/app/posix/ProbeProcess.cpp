/*
 * Runs a child program with pipes on its standard input and output and its error stream in a file,
 * and ends it by signal. The constructor spawns the child, Send and ReadSome talk to it, and
 * WaitForExit collects its status. AwaitReadyForRequest belongs before RequestEnd, so that SIGTERM
 * meets a handler. The methods share the pid, which is -1 once the child has been reaped.
 */
#include "ProbeProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

struct ProbeProcess::Native {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

ProbeProcess::ProbeProcess(const char* Program, const char* Argument)
    : errorFile_((std::filesystem::current_path() / "probe-stderr.txt").string()), native_(std::make_unique<Native>())
{
    int in[2], out[2];
    // Close-on-exec keeps these four descriptors out of the child; the copies that dup2 makes on
    // its standard streams stay open. A child holding the write end of its own input would see no
    // end of file there.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* const argv[] = {const_cast<char*>(Program), const_cast<char*>(Argument), nullptr};
    const int error = ::posix_spawn(&native_->pid, Program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    native_->input = in[1];
    native_->output = out[0];
    if (error != 0) throw std::runtime_error("posix_spawn");
}

ProbeProcess::~ProbeProcess()
{
    // Skipped after WaitForExit has reaped the child: kill with pid -1 would signal every process
    // it may reach.
    if (native_->pid > 0) {
        ::kill(native_->pid, SIGKILL);
        ::waitpid(native_->pid, nullptr, 0);
    }
    ::close(native_->input);
    ::close(native_->output);
}

void RequestOwnEnd() { ::kill(::getpid(), SIGTERM); }

std::vector<EndRequest> ProbeProcess::EndRequests()
{
    return {{"SIGTERM", SIGTERM, false, false},
            {"SIGINT_CtrlC", SIGINT, false, false},
            {"SIGHUP_SessionEnd", SIGHUP, false, false}};
}

bool ProbeProcess::ReadSome(std::chrono::milliseconds Timeout)
{
    pollfd p{native_->output, POLLIN, 0};
    // A timeout also returns true, so true does not promise new data; false means that the output
    // ended or the read failed.
    if (::poll(&p, 1, int(Timeout.count())) <= 0) return true;
    char buffer[512];
    const ssize_t n = ::read(native_->output, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, size_t(n));
    return true;
}

void ProbeProcess::Send(const std::string& Line)
{
    const std::string text = Line + "\n";
    if (::write(native_->input, text.data(), text.size()) != ssize_t(text.size())) throw std::runtime_error("write");
}

std::string ProbeProcess::Unavailable(const EndRequest&) { return {}; }

// A signal does not wait for the program: it is taken once the program catches it, which the
// kernel shows in the process's status (SigCgt, a hexadecimal mask, bit N-1 for signal N).
bool ProbeProcess::AwaitReadyForRequest() const
{
    const std::string status = "/proc/" + std::to_string(native_->pid) + "/status";
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            // SIGTERM is 15 on Linux, so this tests bit 14, mask 0x4000.
            if (caught & (1ULL << (SIGTERM - 1))) return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ProbeProcess::RequestEnd(const EndRequest& Request)
{
    if (::kill(native_->pid, Request.Kind) != 0) throw std::runtime_error("kill");
}

std::optional<int> ProbeProcess::WaitForExit(std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    int status = 0;
    for (;;) {
        if (::waitpid(native_->pid, &status, WNOHANG) == native_->pid) {
            native_->pid = -1;
            // The sign tells the two ends apart: an exit code is 0 to 255, while death by SIGTERM
            // gives -15.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        // Checked after waitpid, so a zero timeout still looks once.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

unsigned long ProbeProcess::ProcessId() const { return static_cast<unsigned long>(native_->pid); }
