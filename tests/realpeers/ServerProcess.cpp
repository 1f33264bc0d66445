/*
 * Starts a server as a child process and proves that it is the one listening before a test
 * connects. A start picks a port, spawns the command in its own process group, then polls the
 * kernel's socket table and the child's open descriptors until both show the same socket. The
 * process id is the shared state: it is positive while there is a child to reap and -1 otherwise,
 * and the start, the exit check and the stop all go by it.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string FindProgram(const std::string& Name)
{
    std::vector<std::string> folders;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        for (std::string folder; std::getline(list, folder, ':');)
            if (!folder.empty()) folders.push_back(folder);
    }
    folders.insert(folders.end(), {"/usr/local/sbin", "/usr/sbin", "/sbin"});
    for (const auto& folder : folders) {
        const std::string candidate = folder + "/" + Name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the same
    // string then holds the real path.
    std::string pattern = (fs::temp_directory_path() / "kv-realpeer-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::WriteScript(const std::string& Name, const std::string& Body) const
{
    const fs::path script = path_ / Name;
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(script) << "#!/bin/sh\n" << Body;
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    return script.string();
}

namespace {

// A port nobody listened on a moment ago; the server that is started next may still lose it.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port in the zeroed address is 0, which asks the kernel to choose one, and getsockname
    // tells which. A failure of either call leaves 0, which Start counts as a lost attempt.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Socket inodes of the TCP sockets listening on 127.0.0.1:Port.
std::set<std::string> ListeningInodes(int Port)
{
    // The address appears as the 32-bit value in memory, so in network byte order.
    char local[32];
    // On a little-endian machine port 8080 gives "0100007F:1F90": the address bytes appear
    // reversed, the port does not.
    std::snprintf(local, sizeof local, "%08X:%04X", unsigned(htonl(INADDR_LOOPBACK)), unsigned(Port));
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> localAddress >> remoteAddress >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        // State 0A is a listening socket; connections that share the local address and port have
        // other states.
        if (localAddress == local && state == "0A") inodes.insert(inode);
    }
    return inodes;
}

} // namespace

bool ServerProcess::Start(const CommandLine& Command, const std::string& LogPath)
{
    logPath_ = LogPath;
    error_.clear();
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreeLoopbackPort();
        if (port_ == 0) continue;
        // A command that cannot be spawned would fail on another port as well, so there is no
        // retry, and Spawn has already set the error.
        if (!Spawn(Command(port_))) return false;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (!ListensOnPort()) {
            if (Exited()) break; // most likely the port was taken meanwhile
            if (std::chrono::steady_clock::now() >= deadline) {
                Stop();
                error_ = "the server did not listen on 127.0.0.1:" + std::to_string(port_) + " within 3 s";
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        // Exited sets the id to -1 when it reaps the child, so a positive id here means the loop
        // ended because the server listens.
        if (pid_ > 0) return true;
    }
    error_ = "the server exited at every start; its output:\n" + Log();
    return false;
}

bool ServerProcess::Spawn(const std::vector<std::string>& Argv)
{
    std::vector<char*> argv;
    // posix_spawn wants pointers to non-const characters. They point into Argv, which outlives the
    // call.
    for (const auto& arg : Argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Appending keeps the output of earlier attempts, which share this log. Standard error is then
    // duplicated from this descriptor, so both streams land in one file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    // The test process may ignore or block signals the server relies on; exec keeps both.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child the leader of a new group numbered like its own process id, which is
    // what lets Stop signal -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    // The attribute keeps its own copy of the empty set, so the same variable can be filled
    // afterwards with the signals to reset.
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) sigaddset(&signals, s);
    posix_spawnattr_setsigdefault(&attributes, &signals);

    const int failure = ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, and the id is not to be
    // relied on after a failure.
    if (failure != 0) {
        pid_ = -1;
        error_ = "cannot start " + Argv[0] + ": " + std::generic_category().message(failure);
        return false;
    }
    return true;
}

// Whether the listening socket belongs to our server and not to someone who took the port.
bool ServerProcess::ListensOnPort() const
{
    const std::set<std::string> inodes = ListeningInodes(port_);
    if (inodes.empty()) return false;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(entry.path(), unreadable).string();
        // A socket descriptor links to a name like "socket:[12345]". That is 14 characters, so
        // substr(8, 5) leaves "12345", the form in which the inodes were collected. A descriptor
        // closed meanwhile gives an empty target and is passed over.
        if (target.rfind("socket:[", 0) == 0 && inodes.count(target.substr(8, target.size() - 9))) return true;
    }
    return false;
}

bool ServerProcess::Exited()
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs. Once it is reaped its id may be
    // reused, so it is forgotten at once; a later call returns false.
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
}

void ServerProcess::Stop()
{
    if (pid_ <= 0) return;
    // Exited clears pid_ when the leader goes, but the group must still be signalled after that.
    const pid_t group = pid_;
    ::kill(-group, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (!Exited() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    // Members other than the leader may outlive it.
    ::kill(-group, SIGKILL);
    // The leader was not reaped within the second, but SIGKILL has been sent by now, so a blocking
    // wait will end.
    if (pid_ > 0) {
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string ServerProcess::Log() const
{
    // The file is opened anew for each call, so the result includes what a running server has
    // written up to then.
    std::ifstream log(logPath_);
    std::ostringstream text;
    text << log.rdbuf();
    return text.str();
}
