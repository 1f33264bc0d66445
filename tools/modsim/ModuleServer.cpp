/*
 * Serves the Lua console to one TCP client from a single poll() loop. Each pass of run() first
 * acts on expired deadlines and sends pending output, then sleeps until a socket, the wake pipe or
 * the next deadline needs it. Received bytes pass through the telnet filter, and on newer firmware
 * through a line collector, into the console, whose answers gather in out_ until flushOutput()
 * sends them. A restart takes phase_ from Running through Closing, if a client is connected, to
 * Restarting and back. Sending and reading can both close the client, so client_ has to be tested
 * again after either.
 */
#include "ModuleServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

// An atomic built on a lock could deadlock if the signal interrupted the thread holding that lock.
static_assert(std::atomic<bool>::is_always_lock_free, "stop() is called from a signal handler");

namespace {

// Takes the error from errno, so it belongs directly after the call that failed.
std::system_error socketError(const std::string& what)
{
    return std::system_error(errno, std::generic_category(), what);
}

std::string telnetCommandName(unsigned char command)
{
    switch (command) {
    case TelnetFilter::Will: return "WILL";
    case TelnetFilter::Wont: return "WONT";
    case TelnetFilter::Do: return "DO";
    case TelnetFilter::Dont: return "DONT";
    case TelnetFilter::Sb: return "SB";
    default: return std::to_string(command);
    }
}

} // namespace

// The console keeps a reference to module_, which therefore has to be declared before it. The
// callback captures this, so the object must stay at its address; the deleted copy operations
// ensure that. The clock is taken from options_ because options has already been moved from.
ModuleServer::ModuleServer(Options options, ModuleConfig config, EventLog& log)
    : options_(std::move(options)), log_(log), module_(std::move(config)),
      console_(
          module_, [this](std::string_view text) { enqueueOutput(text); }, &log, options_.now)
{
    std::array<int, 2> pipeFds{};
    // Non-blocking at both ends: wake() must not hang on a full pipe, and the loop in run() that
    // empties the pipe ends when a read finds nothing more.
    if (::pipe2(pipeFds.data(), O_NONBLOCK | O_CLOEXEC) != 0)
        throw socketError("pipe");
    wakeRead_.reset(pipeFds[0]);
    wakeWrite_.reset(pipeFds[1]);
    openListener();
}

namespace {

// Port 0 lets the system choose one, which localPort() can then ask for. The socket is bound but
// not yet listening.
UniqueFd boundSocket(const in_addr& address, std::uint16_t port, const std::string& name)
{
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        throw socketError("socket");
    // On Linux this allows a bind while old connections on the port are still in TIME_WAIT. It
    // also lets two sockets share the port as long as neither is listening, which openListener()
    // relies on for the picker and for the listener shut down during a restart.
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr = address;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        throw socketError("bind " + name + ":" + std::to_string(port));
    return fd;
}

std::uint16_t localPort(const UniqueFd& fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        throw socketError("getsockname");
    return ntohs(sa.sin_port);
}

} // namespace

// Runs once from the constructor and again after each restart. Members change only after the last
// step that can throw, so a failed attempt leaves bootingListener_ holding the port and can simply
// be repeated.
void ModuleServer::openListener()
{
    in_addr address{};
    if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &address) != 1)
        throw std::invalid_argument("not an IPv4 address: " + options_.bindAddress);

    // While the module boots its listener is shut down but keeps its port, so that no connection
    // made meanwhile takes the port as its own and keeps the module from coming back. Linux keeps
    // the port of a shut-down socket only when it was bound by number: a port the system is to
    // pick is first learnt from another socket, which holds it until the listener has it.
    UniqueFd picker;
    std::uint16_t port = options_.port;
    // If the system hands the picker port 40123, say, the real listener is then bound to 40123 by
    // number. The picker closes when the function returns.
    if (port == 0) {
        picker = boundSocket(address, 0, options_.bindAddress);
        port = localPort(picker);
    }
    UniqueFd fd = boundSocket(address, port, options_.bindAddress);
    if (::listen(fd.get(), 4) != 0)
        throw socketError("listen");
    // After a restart the module comes back on the same port, even if 0 was asked for. Only the
    // first opening changes it: port() may be read from another thread once the server runs.
    if (options_.port != port)
        options_.port = port;
    listener_ = std::move(fd);
    // The old socket may let go of the port only now that the new listener has it.
    bootingListener_.reset();
}

// The flag is set before the wake-up, so a loop woken by the byte is sure to see it.
void ModuleServer::stop() noexcept
{
    stopRequested_.store(true);
    wake();
}

void ModuleServer::wake() noexcept
{
    const char byte = 1;
    // The result can be ignored: if the pipe is full, a wake-up is already pending. write() is
    // among the calls allowed in a signal handler.
    [[maybe_unused]] const auto written = ::write(wakeWrite_.get(), &byte, 1);
}

// Nothing clears the stop flag, so a server that was stopped cannot be run again.
void ModuleServer::run()
{
    log_.note("listening on " + options_.bindAddress + ":" + std::to_string(options_.port));
    while (!stopRequested_.load()) {
        // Comes before the poll set is built, because timers may produce output and a restart may
        // close the client or replace the listener.
        handleDeadlines(options_.now());
        if (!out_.empty())
            flushOutput();

        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        fds[count++] = pollfd{wakeRead_.get(), POLLIN, 0};
        // Slot 0 is the wake pipe; what follows depends on the state, so the positions are
        // remembered instead of assumed.
        std::optional<nfds_t> listenIndex;
        std::optional<nfds_t> clientIndex;
        // A second client waits in the listen backlog until the first is gone.
        if (listener_ && !client_ && phase_ == Phase::Running) {
            listenIndex = count;
            fds[count++] = pollfd{listener_.get(), POLLIN, 0};
        }
        if (client_) {
            clientIndex = count;
            // POLLOUT is asked for only while output is waiting. An idle socket is nearly always
            // writable and would make poll() return at once, over and over.
            const auto events = static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT));
            fds[count++] = pollfd{client_.get(), events, 0};
        }

        if (::poll(fds.data(), count, pollTimeout(options_.now())) < 0) {
            // Back to the loop condition, since the interrupting signal's handler may have called
            // stop().
            if (errno == EINTR)
                continue;
            throw socketError("poll");
        }
        // Emptied completely, so that several wake() calls cost one pass and leftover bytes do not
        // end the next poll() at once.
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(wakeRead_.get(), drain, sizeof drain) > 0) {
            }
        }
        if (stopRequested_.load())
            break;

        // Read again because poll() may have slept for a long time since the last reading.
        const auto now = options_.now();
        if (listenIndex && fds[*listenIndex].revents != 0)
            acceptClient();
        // A client accepted just above has no slot in fds and is first read on the next pass.
        if (clientIndex && client_) {
            // Hang-ups and errors go to readClient() too, where recv() tells which of them
            // happened.
            if ((fds[*clientIndex].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readClient(now);
            // Sends the answer in the same pass. The client is tested again because readClient()
            // may have closed it.
            if (client_ && !out_.empty())
                flushOutput();
        }
    }
    if (client_) {
        flushOutput();
        closeClient("simulator stopping");
    }
    log_.note("stopped");
}

// The steps are in the order of the phases, so one call can take several of them. With no client
// and a restart delay of zero, a timer callback that asks for a restart gets the shutdown and the
// reopening in the same call.
void ModuleServer::handleDeadlines(Clock::time_point now)
{
    if (phase_ == Phase::Running) {
        console_.runDueTimers(now);
        checkRestart(now);
    }
    if (const auto idleAt = idleDeadline(); idleAt && now >= *idleAt)
        closeClient("idle for " + std::to_string(module_.config().idleTimeout.count()) + " s, closed by the module");
    if (phase_ == Phase::Closing && now >= closeAt_)
        shutDownForRestart(now);
    if (phase_ == Phase::Restarting && now >= reopenAt_) {
        try {
            openListener();
            phase_ = Phase::Running;
            log_.note("restart complete, accepting connections on port " + std::to_string(options_.port));
        } catch (const std::exception& e) {
            log_.note(std::string("cannot listen again yet: ") + e.what());
            // The phase stays Restarting, so pollTimeout() wakes the loop for another attempt
            // after 100 ms.
            reopenAt_ = now + std::chrono::milliseconds(100);
        }
    }
}

// Empty if there is no client, if the timeout is zero, or during a restart, when closeAt_ and
// reopenAt_ decide instead. With 180 s and the last byte at second 10, the deadline is second 190.
std::optional<ModuleServer::Clock::time_point> ModuleServer::idleDeadline() const
{
    const auto timeout = module_.config().idleTimeout;
    if (!client_ || phase_ != Phase::Running || timeout.count() == 0)
        return std::nullopt;
    return lastActivity_ + timeout;
}

// Gives poll() its timeout in milliseconds: -1 sleeps until a descriptor is ready, 0 returns at
// once. Console timers count only while Running, because handleDeadlines() does not run them in
// the other phases.
int ModuleServer::pollTimeout(Clock::time_point now) const
{
    std::optional<Clock::time_point> deadline;
    switch (phase_) {
    case Phase::Running: deadline = console_.nextTimer(); break;
    case Phase::Closing: deadline = closeAt_; break;
    case Phase::Restarting: deadline = reopenAt_; break;
    }
    if (const auto idleAt = idleDeadline(); idleAt && (!deadline || *idleAt < *deadline))
        deadline = idleAt;
    if (!deadline)
        return -1;
    if (*deadline <= now)
        return 0;
    // Rounded up, because 0.4 ms cut down to 0 would keep the loop spinning until the deadline.
    // The cap keeps the value within int; a deadline 180 s away is reached in three waits of 60 s,
    // as each pass works out the rest anew.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
    return static_cast<int>(std::min<long long>(wait, 60'000));
}

void ModuleServer::acceptClient()
{
    // The flags are given here because on Linux an accepted socket does not inherit them from the
    // listener.
    const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return; // EAGAIN, or a client that gave up before we got to it
    client_.reset(fd);
    // Sends short answers at once instead of holding them back until earlier data is acknowledged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    std::string from = "?";
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        from = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
    }
    log_.note("client connected from " + from);

    // Without this the idle time of the previous client would count against the new one.
    lastActivity_ = options_.now();
    telnet_.reset();
    terminalTypeRequested_ = false;
    out_.clear();
    outputDropped_ = false;
    if (options_.negotiate) {
        using T = TelnetFilter;
        // Asks for the client's terminal type and offers to echo; handleTelnet() deals with the
        // answers.
        static constexpr unsigned char greeting[] = {T::Iac, T::Do, T::OptTerminalType, T::Iac, T::Will, T::OptEcho};
        out_.append(reinterpret_cast<const char*>(greeting), sizeof greeting);
        flushOutput();
    }
}

// Makes one recv() per call. Anything beyond 4096 bytes makes the next poll() return at once, so
// long input is read over several passes.
void ModuleServer::readClient(Clock::time_point now)
{
    char buf[4096];
    const ssize_t n = ::recv(client_.get(), buf, sizeof buf, 0);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return;
        closeClient(std::string("receive failed: ") + std::generic_category().message(errno));
        return;
    }
    // Zero bytes mean that the peer has ended its side in an orderly way.
    if (n == 0) {
        closeClient("client closed the connection");
        return;
    }
    const std::string_view bytes(buf, static_cast<std::size_t>(n));
    log_.received(bytes);
    lastActivity_ = now;
    if (phase_ != Phase::Running)
        return; // the module is going down; input is lost

    std::vector<TelnetFilter::Event> events;
    // The events are handled before the text reaches the console, so negotiation replies stand in
    // out_ ahead of the console's answers.
    const std::string data = telnet_.feed(bytes, events);
    for (const auto& event : events)
        handleTelnet(event);
    if (module_.config().firmware >= 2020)
        feedLines(data);
    else
        console_.feed(data);
    // The input may have called node.restart().
    checkRestart(now);
}

// Both '\r' and '\n' end a line and empty lines are skipped. "a\r\nb" therefore feeds "a\n" once
// and keeps "b" in telnetLine_ for a later call.
void ModuleServer::feedLines(std::string_view data)
{
    // Firmware from 2020 on runs a telnet text only once its line end has come.
    for (const char c : data) {
        if (c != '\r' && c != '\n') {
            telnetLine_ += c;
            continue;
        }
        if (!telnetLine_.empty())
            console_.feed(std::exchange(telnetLine_, {}) + "\n");
    }
    if (!telnetLine_.empty())
        log_.note("text kept until its line end, as firmware from 2020 on does: |" + EventLog::escape(telnetLine_)
                  + "|");
}

// Each event is logged, but answered only if negotiation is switched on.
void ModuleServer::handleTelnet(const TelnetFilter::Event& event)
{
    using T = TelnetFilter;
    log_.note("telnet " + telnetCommandName(event.command) + " " + std::to_string(event.option)
              + (event.command == T::Sb ? " |" + EventLog::escape(event.data) + "|" : std::string()));
    if (!options_.negotiate)
        return;

    auto reply = [this](unsigned char command, unsigned char option) {
        const char bytes[] = {static_cast<char>(T::Iac), static_cast<char>(command), static_cast<char>(option)};
        out_.append(bytes, sizeof bytes);
    };
    switch (event.command) {
    case T::Will:
        if (event.option != T::OptTerminalType) {
            reply(T::Dont, event.option);
        } else if (!terminalTypeRequested_) {
            // A client that repeats its WILL gets no second request.
            terminalTypeRequested_ = true;
            static constexpr unsigned char request[] = {T::Iac, T::Sb, T::OptTerminalType, 1, T::Iac, T::Se};
            out_.append(reinterpret_cast<const char*>(request), sizeof request);
        }
        break;
    case T::Do:
        // DO for echo accepts what the greeting offered and needs no reply; any other option is
        // refused.
        if (event.option != T::OptEcho)
            reply(T::Wont, event.option);
        break;
    case T::Sb:
        // Only data starting with a zero byte is taken as a name, and that byte is cut off. The
        // name goes to the log and back to the client.
        if (event.option == T::OptTerminalType && !event.data.empty() && event.data.front() == 0) {
            const std::string line = "terminal type: " + event.data.substr(1);
            log_.note(EventLog::escape(line));
            enqueueOutput(line + "\r\n");
        }
        break;
    default: break; // WONT and DONT need no answer from a side that offers nothing else
    }
}

// The console writes through this. It only appends, so a running chunk neither waits for the
// network nor sees the client closed under it. Text is still accepted while Closing, so that
// output from before the restart gets out.
void ModuleServer::enqueueOutput(std::string_view text)
{
    if (!client_ || phase_ == Phase::Restarting)
        return;
    if (out_.size() + text.size() > MaxPendingOutput) {
        // Logged once per stall; flushOutput() clears the flag as soon as bytes leave again. A
        // text that does not fit is dropped whole, not cut.
        if (!outputDropped_)
            log_.note("client is not reading; dropping output");
        outputDropped_ = true;
        return;
    }
    out_.append(text);
}

// Sends until out_ is empty or the socket takes no more; the rest stays in out_ and makes run()
// ask for POLLOUT. Any other error closes the client.
void ModuleServer::flushOutput()
{
    while (client_ && !out_.empty()) {
        // Read before the send: once the bytes are out, the client may already have moved the clock.
        const auto sendTime = options_.now();
        // MSG_NOSIGNAL turns a connection closed by the peer into an error code instead of a
        // SIGPIPE, which would by default end the process. send() may take only part of the data,
        // so just n bytes are logged and erased.
        const ssize_t n = ::send(client_.get(), out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                closeClient(std::string("send failed: ") + std::generic_category().message(errno));
            return;
        }
        log_.sent(std::string_view(out_.data(), static_cast<std::size_t>(n)));
        lastActivity_ = sendTime;
        out_.erase(0, static_cast<std::size_t>(n));
        outputDropped_ = false;
    }
}

// Drops what belongs to the connection, including half-typed input, but leaves the Lua state and
// phase_ alone: a restart already begun goes on without the client. The reason is read last, so it
// must not point into a buffer cleared here.
void ModuleServer::closeClient(std::string_view reason)
{
    client_.reset();
    out_.clear();
    telnet_.reset();
    telnetLine_.clear();
    console_.discardInput();
    log_.note("client disconnected: " + std::string(reason));
}

void ModuleServer::resetClient(std::string_view reason)
{
    // A zero linger time makes close() send RST and drop what is unsent, as a module that
    // reboots leaves its peer without an orderly end.
    const linger abort{1, 0};
    ::setsockopt(client_.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    // The descriptor is closed in here, so the linger option has to be set before this call.
    closeClient(reason);
}

// Called after timers and after input, the two places where Lua code runs. The test for Running
// keeps a later call from pushing closeAt_ further back. With a client connected, CloseDelay
// leaves time for the last output to be sent.
void ModuleServer::checkRestart(Clock::time_point now)
{
    if (phase_ != Phase::Running || !console_.restartRequested())
        return;
    if (client_) {
        phase_ = Phase::Closing;
        closeAt_ = now + CloseDelay;
    } else {
        shutDownForRestart(now);
    }
}

void ModuleServer::shutDownForRestart(Clock::time_point now)
{
    // Shutting the listener down makes connection attempts fail while the module boots. It goes
    // first, so a client that sees its connection end can rely on the refusal.
    ::shutdown(listener_.get(), SHUT_RDWR);
    // Moved, not closed: the port stays bound, and the empty listener_ keeps run() from polling
    // it.
    bootingListener_ = std::move(listener_);
    if (client_) {
        flushOutput(); // a failing send closes the client
        if (client_ && module_.config().restartResets)
            resetClient("module restarting, connection reset");
        else if (client_)
            closeClient("module restarting");
    }
    // The client is gone by now, so anything the console writes while restarting is discarded by
    // enqueueOutput().
    console_.restart();
    phase_ = Phase::Restarting;
    reopenAt_ = now + options_.restartDelay;
}
