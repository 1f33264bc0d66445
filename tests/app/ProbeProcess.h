#pragma once
// A program started in the current directory with its standard input and output on pipes and its
// standard error in a file, so that a test can wait for what it reports, act on it, signal it
// and see how it ended.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

class ProbeProcess {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProbeProcess(const char* Program);
    // Kills the program if it still runs.
    ~ProbeProcess();
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    // Waits for the next line of standard output (without its line feed); none at the time-out or
    // when the output ended.
    std::optional<std::string> NextLine(std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    // Waits for a line equal to Line, skipping others.
    bool WaitForLine(const std::string& Line, std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    void Send(const std::string& Line);
    void Signal(int Number);
    // The wait status once the program has ended within Timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds Timeout);
    // Everything written to standard error so far.
    std::string Stderr() const;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string errorFile_;
    std::string pending_;
};
