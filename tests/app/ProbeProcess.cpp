#include "ProbeProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

ProbeProcess::ProbeProcess(const char* Program)
    : errorFile_((std::filesystem::current_path() / "probe-stderr.txt").string())
{
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* const argv[] = {const_cast<char*>(Program), nullptr};
    const int error = ::posix_spawn(&pid_, Program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (error != 0) throw std::runtime_error("posix_spawn");
}

ProbeProcess::~ProbeProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(input_);
    ::close(output_);
}

std::optional<std::string> ProbeProcess::NextLine(std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    for (;;) {
        if (const size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, size_t(n));
    }
}

bool ProbeProcess::WaitForLine(const std::string& Line, std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto line = NextLine(left);
        if (!line) return false;
        if (*line == Line) return true;
    }
    return false;
}

void ProbeProcess::Send(const std::string& Line)
{
    const std::string text = Line + "\n";
    if (::write(input_, text.data(), text.size()) != ssize_t(text.size())) throw std::runtime_error("write");
}

void ProbeProcess::Signal(int Number) { ::kill(pid_, Number); }

std::optional<int> ProbeProcess::WaitForExit(std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    int status = 0;
    for (;;) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string ProbeProcess::Stderr() const
{
    std::ifstream in(errorFile_, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
