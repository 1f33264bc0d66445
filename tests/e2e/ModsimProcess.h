#pragma once
// The modsim program as a child process on a free loopback port, logging to a file.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ModsimProcess {
public:
    // Main thread. Starts `modsim --port 0 --log LogPath` plus Options and reads the port it
    // announces; Port() stays 0 when it announced none.
    ModsimProcess(std::filesystem::path LogPath, const std::vector<std::string>& Options = {});
    // Kills the program if it still runs.
    ~ModsimProcess();
    ModsimProcess(const ModsimProcess&) = delete;
    ModsimProcess& operator=(const ModsimProcess&) = delete;

    uint16_t Port() const { return port_; }
    // With --serial: the serial line it announced, /dev/pts/N; empty otherwise.
    const std::string& Line() const { return line_; }
    // What the program printed first, for failure messages.
    const std::string& Announcement() const { return announcement_; }
    // The log as written so far.
    std::string Log() const;
    // Asks the program to end (SIGTERM) and returns its exit status; -1 when it was killed by a
    // signal, did not end within a few seconds, or is already gone.
    int Stop();

private:
    std::filesystem::path logPath_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    uint16_t port_ = 0;
    std::string line_;
    std::string announcement_;
};
