// A module that prints without pause: an in-process fake module floods MB megabytes of 80-byte
// lines over loopback into the real window, and the figures are the rate until everything has
// been read and how late a 10 ms timer on the main thread runs meanwhile (the window's answer to a
// click or a key waits the same way). The same flood then goes to PuTTY under Xvfb, for the rate
// of an established terminal on the same machine in the same run.
//
//   flood_bench [--megabytes N] [--no-putty]      (50)
//
// "Read" is the same for both: every byte written, and both the module's send queue and the
// client's receive queue empty. Reports only: exits with 0 whatever the figures, non-zero only when
// the run itself went wrong.

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TApplication.h"
#include "Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kLineLength = 80; // with its CR LF
constexpr double kRateGoal = 2.0;
constexpr double kMedianGoalMs = 10;
constexpr double kMaxGoalMs = 50;
constexpr auto kTick = 10ms;
const char kLastLine[] = "FLOOD-END";

double Seconds(Clock::duration D) { return std::chrono::duration<double>(D).count(); }
double Millis(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// The bytes waiting in the receive queue of the loopback socket bound to Port, from the kernel's
// table; 0 when there is no such socket any more.
long ReceiveQueue(int Port)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", Port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        fields >> slot >> address >> remote >> state >> queues;
        if (address != local) continue;
        const size_t colon = queues.find(':');
        return colon == std::string::npos ? 0 : std::stol(queues.substr(colon + 1), nullptr, 16);
    }
    return 0;
}

// Accepts one client, reads and drops whatever it sends, and writes Bytes bytes of numbered 80-byte
// lines at it as fast as it takes them, the last one ending in kLastLine.
class FloodModule {
public:
    explicit FloodModule(size_t Bytes) : bytes_(Bytes / kLineLength * kLineLength)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FloodModule()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (const int client = client_.load(); client >= 0) ::shutdown(client, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    int Port() const { return port_; }
    size_t Bytes() const { return bytes_; }
    bool Connected() const { return connected_; }
    bool Read() const { return read_; }
    // Valid once Read(): from the client's connection to the last byte read.
    Clock::duration ReadTime() const { return readAt_ - connectedAt_; }
    Clock::time_point ConnectedAt() const { return connectedAt_; }

private:
    void Serve()
    {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int client = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (client < 0) return;
        client_ = client;
        connectedAt_ = Clock::now();
        connected_ = true;
        std::thread drop([client] {
            char buffer[4096];
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        });
        if (Send(client)) {
            while (!stop_ && !(QueuedToSend(client) == 0 && ReceiveQueue(ntohs(peer.sin_port)) == 0))
                std::this_thread::sleep_for(200us);
            readAt_ = Clock::now();
            read_ = !stop_;
        }
        while (!stop_) std::this_thread::sleep_for(5ms);
        ::shutdown(client, SHUT_RDWR);
        drop.join();
        client_ = -1;
        ::close(client);
    }

    static int QueuedToSend(int Socket)
    {
        int queued = 0;
        return ::ioctl(Socket, SIOCOUTQ, &queued) == 0 ? queued : 0;
    }

    bool Send(int Client)
    {
        static constexpr char kText[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 =.,:;()\"'";
        const size_t lines = bytes_ / kLineLength;
        std::string block;
        for (size_t first = 0; first < lines && !stop_; first += 800) {
            block.clear();
            for (size_t i = first; i < std::min(lines, first + 800); ++i) {
                char line[kLineLength + 1];
                int n = std::snprintf(line, sizeof line, "%07zu: ", i);
                for (; n < kLineLength - 2; ++n) line[n] = kText[(i + size_t(n)) % (sizeof kText - 1)];
                if (i + 1 == lines) std::memcpy(line + kLineLength - 2 - (sizeof kLastLine - 1), kLastLine, sizeof kLastLine - 1);
                line[kLineLength - 2] = '\r';
                line[kLineLength - 1] = '\n';
                block.append(line, kLineLength);
            }
            for (size_t sent = 0; sent < block.size();) {
                const ssize_t n = ::send(Client, block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += size_t(n);
            }
        }
        return !stop_;
    }

    const size_t bytes_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> client_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> read_{false};
    Clock::time_point connectedAt_;
    Clock::time_point readAt_;
};

struct Lateness {
    double medianMs = 0;
    double maxMs = 0;
    size_t ticks = 0;
};

Lateness Summarise(std::vector<double> Ms)
{
    Lateness result;
    if (Ms.empty()) return result;
    std::sort(Ms.begin(), Ms.end());
    result.medianMs = Ms[Ms.size() / 2];
    result.maxMs = Ms.back();
    result.ticks = Ms.size();
    return result;
}

class ScopedWorkDir {
public:
    ScopedWorkDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-flood-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        std::filesystem::current_path(path_);
        if (std::getenv("XDG_RUNTIME_DIR") == nullptr && ::mkdir("runtime", 0700) == 0)
            ::setenv("XDG_RUNTIME_DIR", (path_ + "/runtime").c_str(), 1);
    }
    ~ScopedWorkDir()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

bool ShowsLastLine(TMemo& Memo)
{
    const TLineStore& store = Memo.Store();
    for (size_t back = 1; back <= std::min<size_t>(3, store.Count()); ++back)
        if (store.Line(store.Count() - back).ends_with(kLastLine)) return true;
    return false;
}

struct WindowRun {
    bool ok = false;
    double readSeconds = 0;
    double shownSeconds = 0;
    Lateness lateness;
    size_t lines = 0;
    size_t keptBytes = 0;
};

// The window reads the flood through its own OPEN button, the event loop running as in the program.
WindowRun FloodTheWindow(size_t Bytes)
{
    WindowRun run;
    FloodModule module(Bytes);
    TApplication application;
    application.Initialize();
    application.OnException = [](const Exception& E) {
        std::fprintf(stderr, "exception box: %s\n", TApplication::MessageText(E).c_str());
    };
    application.CreateForm(Form1);
    Form1->Show();
    QCoreApplication::processEvents();

    std::vector<double> lateMs;
    std::optional<Clock::time_point> lastTick;
    std::optional<Clock::time_point> shownAt;
    const Clock::time_point deadline = Clock::now() + 600s;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTick);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (lastTick && module.Connected() && !shownAt) lateMs.push_back(std::max(0.0, Millis(now - *lastTick - kTick)));
        lastTick = now;
        if (!shownAt && ShowsLastLine(*Form1->Memo1)) shownAt = now;
        if ((shownAt && module.Read()) || now > deadline) loop.quit();
    });
    tick.start();
    Form1->Edit1->SetText("127.0.0.1");
    Form1->Edit2->SetText(std::to_string(module.Port()));
    Form1->Button1->Click();
    loop.exec();
    tick.stop();

    run.ok = shownAt && module.Read();
    if (run.ok) {
        run.readSeconds = Seconds(module.ReadTime());
        run.shownSeconds = Seconds(*shownAt - module.ConnectedAt());
    }
    run.lateness = Summarise(lateMs);
    run.lines = Form1->Memo1->Store().Count();
    run.keptBytes = Form1->Memo1->Store().KeptBytes();
    if (Form1->IdTelnet1->IsOpen()) Form1->Button1->Click();
    QCoreApplication::processEvents();
    return run;
}

// PuTTY from Debian under its own Xvfb, in its own process group; nullopt when it cannot run.
std::optional<double> FloodPutty(size_t Bytes, const std::string& Home)
{
    FloodModule module(Bytes);
    const std::string port = std::to_string(module.Port());
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::setpgid(0, 0);
        ::setenv("HOME", Home.c_str(), 1);
        if (FILE* devnull = std::fopen("/dev/null", "w")) {
            ::dup2(fileno(devnull), STDOUT_FILENO);
            ::dup2(fileno(devnull), STDERR_FILENO);
        }
        ::execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", "putty", "-telnet", "-P",
                 port.c_str(), "127.0.0.1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(child, child);
    const Clock::time_point deadline = Clock::now() + 600s;
    bool ended = false;
    while (!module.Read() && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    const bool read = module.Read();
    const Clock::duration readTime = read ? module.ReadTime() : Clock::duration{};
    if (!ended) {
        ::kill(-child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    if (!read) return std::nullopt;
    return Seconds(readTime);
}

bool Installed(const char* Program)
{
    const std::string command = std::string("command -v ") + Program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: flood_bench [--megabytes N] [--no-putty]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 50;
    bool putty = true;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = size_t(std::atol(argv[++i]));
        else if (std::strcmp(argv[i], "--no-putty") == 0)
            putty = false;
        else
            return Usage();
    }
    if (megabytes == 0) return Usage();
    const size_t bytes = megabytes * 1000 * 1000;

    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const ScopedWorkDir workDir;
    if (!workDir.Ok()) {
        std::perror("scratch directory");
        return 1;
    }

    const WindowRun window = FloodTheWindow(bytes);
    if (!window.ok) {
        std::fprintf(stderr, "the window did not read the whole flood\n");
        return 1;
    }
    const double mb = double(bytes) / 1e6;
    std::printf("flood: %.0f MB of %d-byte lines over loopback, platform %s\n", mb, kLineLength,
                std::getenv("QT_QPA_PLATFORM"));
    std::printf("kelvara   read in %7.2f s  %7.2f MB/s   (last line shown after %.2f s; %zu lines, %zu bytes kept)\n",
                window.readSeconds, mb / window.readSeconds, window.shownSeconds, window.lines, window.keptBytes);
    std::printf("10 ms timer late by   median %.2f ms (goal < %.0f) %s, max %.2f ms (goal < %.0f) %s   (%zu ticks)\n",
                window.lateness.medianMs, kMedianGoalMs, window.lateness.medianMs < kMedianGoalMs ? "PASS" : "FAIL",
                window.lateness.maxMs, kMaxGoalMs, window.lateness.maxMs < kMaxGoalMs ? "PASS" : "FAIL",
                window.lateness.ticks);

    if (!putty) return 0;
    if (!Installed("putty") || !Installed("xvfb-run")) {
        std::printf("PuTTY        not run: putty or xvfb-run is not installed\n");
        return 0;
    }
    const std::optional<double> puttySeconds = FloodPutty(bytes, workDir.Path());
    if (!puttySeconds) {
        std::printf("PuTTY        did not read the whole flood within 600 s\n");
        return 0;
    }
    const double ratio = (mb / window.readSeconds) / (mb / *puttySeconds);
    std::printf("PuTTY     read in %7.2f s  %7.2f MB/s   (Xvfb)\n", *puttySeconds, mb / *puttySeconds);
    std::printf("rate kelvara/PuTTY    %.2f (goal >= %.1f) %s\n", ratio, kRateGoal, ratio >= kRateGoal ? "PASS" : "FAIL");
    return 0;
}
