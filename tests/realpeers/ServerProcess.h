#pragma once
// Third-party telnet servers run as child processes on a loopback port, and the temporary files
// they are given.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Full path of an installed program: PATH first, then the sbin folders a daemon lives in (they are
// often missing from an ordinary user's PATH). Empty when not found.
std::string FindProgram(const std::string& Name);

// A fresh folder under the temporary directory, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes an executable /bin/sh script with Body after the interpreter line; returns its path.
    std::string WriteScript(const std::string& Name, const std::string& Body) const;

private:
    std::filesystem::path path_;
};

// One server process, the leader of its own process group, listening on 127.0.0.1. Stopping ends
// the whole group, so the processes the server forks per connection go with it.
class ServerProcess {
public:
    using CommandLine = std::function<std::vector<std::string>(int Port)>;

    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Picks a free port, starts Command(port) with stdout and stderr going to LogPath and waits
    // until that very process listens on the port. A port taken in the meantime makes the server
    // exit; then another port is tried. Returns false, with the reason in Error(), when the server
    // cannot be started, keeps exiting, or does not listen within 3 seconds.
    bool Start(const CommandLine& Command, const std::string& LogPath);
    // Ends the process group: SIGTERM, then SIGKILL if the leader has not exited after a second.
    void Stop();

    int Port() const { return port_; }
    const std::string& Error() const { return error_; }
    // What the server wrote to stdout and stderr so far, for failure messages.
    std::string Log() const;

private:
    bool Spawn(const std::vector<std::string>& Argv);
    bool ListensOnPort() const;
    bool Exited();

    pid_t pid_ = -1;
    int port_ = 0;
    std::string logPath_;
    std::string error_;
};
