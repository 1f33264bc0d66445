/*
 * Runs the simulated module on a pseudo-terminal from one poll() loop. Bytes a program writes are
 * read from the master end, logged and fed to the console; what the console and Lua print collects
 * in out_ and is written back as the line takes it. Lua timers and the two steps of a restart are
 * deadlines, checked at the top of a pass and used to limit how long poll() sleeps. stop() reaches
 * the loop through an atomic flag and a pipe.
 */
#include "SerialServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace {

std::system_error systemError(const std::string& what)
{
    return std::system_error(errno, std::generic_category(), what);
}

} // namespace

// out_ is declared after both consoles, so neither callback may run before the constructor's body.
SerialServer::SerialServer(Options options, ModuleConfig config, EventLog& log)
    : options_(std::move(options)), log_(log), module_(std::move(config)),
      serial_(
          options_.firmware, [this](std::string_view text) { enqueueOutput(text); }, &log),
      console_(
          module_, [this](std::string_view text) { serial_.print(text); }, &log)
{
    // The two consoles need each other, one for input and one for output, so this half is bound
    // once both exist.
    serial_.attach(console_);
    std::array<int, 2> pipeFds{};
    // Non-blocking at both ends: stop() must not hang on a full pipe, and the drain loop in run()
    // ends when the pipe is empty.
    if (::pipe2(pipeFds.data(), O_NONBLOCK | O_CLOEXEC) != 0)
        throw systemError("pipe");
    wakeRead_.reset(pipeFds[0]);
    wakeWrite_.reset(pipeFds[1]);

    master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    char name[128] = {};
    if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0
        || ::ptsname_r(master_.get(), name, sizeof name) != 0)
        throw systemError("pseudo-terminal");
    name_ = name;
    slave_.reset(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!slave_)
        throw systemError("open " + name_);
    // Raw until a program sets the line up: a cooked line would echo the banner back as input.
    termios settings{};
    if (::tcgetattr(slave_.get(), &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slave_.get(), TCSANOW, &settings);
    }
    if (!options_.link.empty()) {
        ::unlink(options_.link.c_str());
        if (::symlink(name, options_.link.c_str()) != 0)
            throw systemError("symlink " + options_.link);
    }
    // Only queues the banner in out_; the first pass of run() writes it.
    serial_.boot();
}

SerialServer::~SerialServer()
{
    if (!options_.link.empty())
        ::unlink(options_.link.c_str());
}

void SerialServer::stop() noexcept
{
    // The flag goes first, so the loop woken by the byte finds it set. If the pipe is full the
    // write fails, but the bytes already in it wake poll() just as well.
    stopRequested_.store(true);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &byte, 1);
}

void SerialServer::run()
{
    log_.note("serial line " + name_ + ", firmware of " + std::to_string(options_.firmware));
    while (!stopRequested_.load()) {
        // Deadlines before output, so what a timer or the boot prints goes out in the same pass.
        handleDeadlines(Clock::now());
        flushOutput();
        std::array<pollfd, 2> fds{};
        fds[0] = pollfd{wakeRead_.get(), POLLIN, 0};
        // POLLOUT is asked for only with output waiting; an idle line is writable and would make
        // poll() return at once, again and again.
        fds[1] = pollfd{master_.get(), static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
        if (::poll(fds.data(), fds.size(), pollTimeout(Clock::now())) < 0) {
            if (errno == EINTR)
                continue;
            throw systemError("poll");
        }
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(wakeRead_.get(), drain, sizeof drain) > 0) {
            }
        }
        if ((fds[1].revents & POLLIN) != 0)
            readLine(Clock::now());
    }
    flushOutput();
    log_.note("stopped");
}

void SerialServer::readLine(Clock::time_point now)
{
    char buf[4096];
    const ssize_t n = ::read(master_.get(), buf, sizeof buf);
    if (n <= 0)
        return;
    const std::string_view bytes(buf, static_cast<std::size_t>(n));
    log_.received(bytes);
    if (downAt_ || bootAt_)
        return; // the module is restarting; what comes meanwhile is lost
    serial_.feed(bytes);
    // Passes go on until this deadline, so output already queued can still leave before the module
    // goes down.
    if (console_.restartRequested())
        downAt_ = now + CloseDelay;
}

// At most one of downAt_ and bootAt_ is set between calls. With the default delays a restart asked
// for at 0 ms goes down at about 100 ms and boots at about 1100 ms; with a restart delay of 0 both
// steps happen in one call.
void SerialServer::handleDeadlines(Clock::time_point now)
{
    if (!downAt_ && !bootAt_)
        console_.runDueTimers(now);
    if (downAt_ && now >= *downAt_) {
        downAt_.reset();
        console_.restart();
        bootAt_ = now + options_.restartDelay;
        log_.note("module restarting");
    }
    if (bootAt_ && now >= *bootAt_) {
        bootAt_.reset();
        serial_.boot();
        log_.note("module booted");
    }
}

int SerialServer::pollTimeout(Clock::time_point now) const
{
    // Lua timers are left out during a restart because handleDeadlines() does not run them then;
    // an overdue one would keep the timeout at 0.
    std::optional<Clock::time_point> deadline = downAt_ ? downAt_ : bootAt_ ? bootAt_ : console_.nextTimer();
    if (!deadline)
        return -1;
    if (*deadline <= now)
        return 0;
    // Rounded up, since 0.4 ms cut to 0 would spin until the deadline. The cap keeps the value
    // within int; a longer wait just wakes early and is worked out anew.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
    return static_cast<int>(std::min<long long>(wait, 60'000));
}

void SerialServer::enqueueOutput(std::string_view text)
{
    // A text that does not fit is dropped whole, not cut.
    if (out_.size() + text.size() > MaxPendingOutput)
        return;
    out_.append(text);
}

void SerialServer::flushOutput()
{
    while (!out_.empty()) {
        const ssize_t n = ::write(master_.get(), out_.data(), out_.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: the line's buffer is full until the program reads
        }
        // A write may take just part of the output, so only the accepted bytes are logged and
        // removed.
        log_.sent(std::string_view(out_.data(), static_cast<std::size_t>(n)));
        out_.erase(0, static_cast<std::size_t>(n));
    }
}
