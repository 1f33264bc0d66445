// A module that prints without pause: an in-process fake module floods MB megabytes of 80-byte
// lines over loopback into the real window, and the figures are the rate until everything has
// been read and how late a 10 ms timer on the main thread runs meanwhile (the window's answer to a
// click or a key waits the same way). The same flood goes to a plain reader, before and after the
// window, which reads blocks as large as the window's and does nothing with them: the window's
// rate as a share of the faster of the two tells its own cost from the machine's. The same flood
// then goes to PuTTY under Xvfb, for the rate of an established terminal on the same machine in
// the same run.
//
//   flood_bench [--megabytes N] [--no-putty]      (50)
//
// "Read" is the same for both: every byte written, and both the module's send queue and the
// client's receive queue empty. On an X display (QT_QPA_PLATFORM=xcb) with xdotool installed it
// then floods the window once more while pressing Shift through the X server every 20 ms, and
// times each press until the window's event loop has it, idle and during that flood. Reports only: exits with 0
// whatever the figures, non-zero only when the run itself went wrong.

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TApplication.h"
#include "TScopedWorkDir.h"
#include "Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kLineLength = 80; // with its CR LF
constexpr double kRateGoal = 2.0;
constexpr double kShareGoal = 0.5;
constexpr size_t kReadBytes = 32768; // the window's largest read
constexpr double kMedianGoalMs = 10;
constexpr double kMaxGoalMs = 50;
constexpr auto kTick = 10ms;
const char kLastLine[] = "FLOOD-END";

// The calling thread's CPU time: set against a late tick, it tells our own work from the time the
// machine's other load kept the thread waiting.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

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
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            // Named, so that a profile tells the module's threads from the window's.
            ::pthread_setname_np(::pthread_self(), "flood-module");
            Serve();
        });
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
            ::pthread_setname_np(::pthread_self(), "flood-drop");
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
                constexpr size_t kMark = sizeof kLastLine - 1;
                if (i + 1 == lines) std::memcpy(line + kLineLength - 2 - kMark, kLastLine, kMark);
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

// A client that reads the flood in blocks of the window's size and drops them; the seconds until
// the module has seen everything read, or nullopt when it did not get there.
std::optional<double> FloodAPlainReader(size_t Bytes)
{
    FloodModule module(Bytes);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(module.Port()));
    if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (socket >= 0) ::close(socket);
        return std::nullopt;
    }
    // Blocking reads, woken now and then to see whether the module has counted the flood read.
    const timeval wake{0, 5000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    std::vector<char> buffer(kReadBytes);
    const Clock::time_point deadline = Clock::now() + 600s;
    while (!module.Read() && Clock::now() < deadline) ::recv(socket, buffer.data(), buffer.size(), 0);
    const bool read = module.Read();
    ::close(socket);
    if (!read) return std::nullopt;
    return Seconds(module.ReadTime());
}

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

// Presses Shift through the X server (xdotool, the XTEST path a keyboard takes) every 20 ms and
// times each press from xdotool's end (it has synced with the server by then) until the main
// thread's event filter sees it; a press seen before that counts as 0.
class KeyPresser : public QObject {
public:
    KeyPresser() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeyPresser() override
    {
        Stop();
        QCoreApplication::instance()->removeEventFilter(this);
    }

    // Main thread. Starts pressing; each result goes to the list that Record names at that time.
    void Start()
    {
        thread_ = std::thread([this] {
            ::pthread_setname_np(::pthread_self(), "flood-keys");
            Press();
        });
    }
    void Stop()
    {
        stop_ = true;
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // Any thread. From now on results count as flood results.
    void Flooding(bool Value) { flooding_ = Value; }
    std::vector<double> Idle() const
    {
        std::lock_guard lock(mutex_);
        return idleMs_;
    }
    std::vector<double> Flood() const
    {
        std::lock_guard lock(mutex_);
        return floodMs_;
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Shift &&
            Watched->isWidgetType()) {
            std::lock_guard lock(mutex_);
            ++received_;
            receivedAt_ = Clock::now();
            changed_.notify_all();
        }
        return false;
    }

private:
    void Press()
    {
        while (!stop_) {
            size_t before = 0;
            {
                std::lock_guard lock(mutex_);
                before = received_;
            }
            const bool flooding = flooding_;
            // xdotool has synced with the X server when it ends: the press is on its way to us.
            if (!RunXdotool()) return;
            const Clock::time_point sent = Clock::now();
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, 2s, [&] { return stop_ || received_ > before; }) && received_ > before)
                (flooding ? floodMs_ : idleMs_).push_back(std::max(0.0, Millis(receivedAt_ - sent)));
            lock.unlock();
            std::this_thread::sleep_for(20ms);
        }
    }

    static bool RunXdotool()
    {
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            ::execlp("xdotool", "xdotool", "key", "shift", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> flooding_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    size_t received_ = 0;
    Clock::time_point receivedAt_;
    std::vector<double> idleMs_, floodMs_;
};

bool Installed(const char* Program)
{
    const std::string command = std::string("command -v ") + Program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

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
    Lateness busy;     // the main thread's CPU time between two ticks
    double busyMs = 0; // the main thread's CPU time over the whole flood
    std::optional<Lateness> keysIdle, keysFlood;
    size_t lines = 0;  // kept
    size_t blocks = 0; // one line each, kept or dropped
    size_t keptBytes = 0;
};

bool CanPressKeys() { return std::string(std::getenv("QT_QPA_PLATFORM")) == "xcb" && Installed("xdotool"); }

// The window reads the flood through its own OPEN button, the event loop running as in the program.
// With PressKeys, Shift is pressed through the X server meanwhile (CanPressKeys()).
WindowRun FloodTheWindow(size_t Bytes, bool PressKeys)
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
    std::optional<KeyPresser> keys;
    if (PressKeys) {
        // No window manager under Xvfb: the window takes the keyboard itself.
        Form1->Handle()->activateWindow();
        keys.emplace();
        keys->Start();
        // The idle floor, before the module is connected: the loop waits for events as the
        // program's does, rather than asking for them over and over.
        QEventLoop idle;
        QTimer::singleShot(1500ms, &idle, &QEventLoop::quit);
        idle.exec();
    }

    std::vector<double> lateMs, busyMs;
    std::optional<Clock::time_point> lastTick;
    double lastCpuMs = 0;
    std::optional<Clock::time_point> shownAt;
    const Clock::time_point deadline = Clock::now() + 600s;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTick);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const double cpuMs = ThreadCpuMs();
        if (lastTick && module.Connected() && !shownAt) {
            lateMs.push_back(std::max(0.0, Millis(now - *lastTick - kTick)));
            busyMs.push_back(cpuMs - lastCpuMs);
        }
        lastCpuMs = cpuMs;
        if (keys) keys->Flooding(module.Connected() && !shownAt);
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
    run.busy = Summarise(busyMs);
    for (const double ms : busyMs) run.busyMs += ms;
    if (keys) {
        keys->Stop();
        run.keysIdle = Summarise(keys->Idle());
        run.keysFlood = Summarise(keys->Flood());
    }
    run.lines = Form1->Memo1->Store().Count();
    // The area starts with one empty line, into which the first block goes.
    run.blocks = run.lines + Form1->Memo1->Store().Dropped() - 1;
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
    const TScopedWorkDir workDir("kelvara-flood");
    if (!workDir.Ok()) {
        std::perror("scratch directory");
        return 1;
    }

    const std::optional<double> readerBefore = FloodAPlainReader(bytes);
    const WindowRun window = FloodTheWindow(bytes, false);
    const std::optional<double> readerAfter = FloodAPlainReader(bytes);
    // The presses start a program every 20 ms, which takes its share of the cores: keys are timed
    // in a flood of their own, not in the one whose rate is set against the plain reader's.
    const bool pressKeys = CanPressKeys();
    const WindowRun keyed = pressKeys ? FloodTheWindow(bytes, true) : WindowRun{};
    if (!readerBefore || !readerAfter) {
        std::fprintf(stderr, "the plain reader did not read the whole flood\n");
        return 1;
    }
    if (!window.ok || (pressKeys && !keyed.ok)) {
        std::fprintf(stderr, "the window did not read the whole flood\n");
        return 1;
    }
    const double mb = double(bytes) / 1e6;
    std::printf("flood: %.0f MB of %d-byte lines over loopback, platform %s\n", mb, kLineLength,
                std::getenv("QT_QPA_PLATFORM"));
    std::printf("kelvara   read in %7.2f s  %7.2f MB/s   (last line shown after %.2f s; %zu lines, %zu bytes kept)\n",
                window.readSeconds, mb / window.readSeconds, window.shownSeconds, window.lines, window.keptBytes);
    const double readerSeconds = std::min(*readerBefore, *readerAfter);
    const double share = readerSeconds / window.readSeconds;
    std::printf("reader    read in %7.2f s  %7.2f MB/s   (the faster of %.2f s before and %.2f s after)\n",
                readerSeconds, mb / readerSeconds, *readerBefore, *readerAfter);
    std::printf("rate kelvara/reader   %.2f (goal >= %.2f) %s\n", share, kShareGoal,
                share >= kShareGoal ? "PASS" : "FAIL");
    std::printf("10 ms timer late by   median %.2f ms (goal < %.0f) %s, max %.2f ms (goal < %.0f) %s   (%zu ticks)\n",
                window.lateness.medianMs, kMedianGoalMs, window.lateness.medianMs < kMedianGoalMs ? "PASS" : "FAIL",
                window.lateness.maxMs, kMaxGoalMs, window.lateness.maxMs < kMaxGoalMs ? "PASS" : "FAIL",
                window.lateness.ticks);

    std::printf("main thread's CPU time between two ticks   median %.2f ms, max %.2f ms\n", window.busy.medianMs,
                window.busy.maxMs);
    // One line a received block: the main thread's share of each block's cycle.
    std::printf("main thread's CPU time per received block  %.0f us   (%zu blocks)\n",
                window.busyMs * 1e3 / double(std::max<size_t>(1, window.blocks)), window.blocks);
    if (keyed.keysIdle && keyed.keysFlood)
        std::printf("Shift key to handler  idle median %.1f ms max %.1f ms (%zu); "
                    "flood median %.1f ms max %.1f ms (%zu)"
                    "   (from xdotool's end; a second flood, read at %.2f MB/s)\n",
                    keyed.keysIdle->medianMs, keyed.keysIdle->maxMs, keyed.keysIdle->ticks, keyed.keysFlood->medianMs,
                    keyed.keysFlood->maxMs, keyed.keysFlood->ticks, mb / keyed.readSeconds);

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
    std::printf("rate kelvara/PuTTY    %.2f (goal >= %.1f) %s   beside kelvara/reader %.2f\n", ratio, kRateGoal,
                ratio >= kRateGoal ? "PASS" : "FAIL", share);
    return 0;
}
