/*
 * Wraps the POSIX calls behind a module thread that sleeps in Wait and other threads that wake it
 * or send. Wait polls the wake pipe, the listener and the client together; a byte from Wake ends
 * it, and DrainWake must then empty the pipe or the next Wait returns at once. Sends run between
 * BeginSend and EndSend on a descriptor of their own. Sockets and pipe ends are close-on-exec, so
 * child programs do not inherit them.
 */
#include "SocketShim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The IPv4 loopback address at a port.
sockaddr_in LoopbackAddress(uint16_t Port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(Port);
    return addr;
}

} // namespace

namespace SocketShim {

int ListenOnLoopback(uint16_t& Port, int Backlog)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the system choose; getsockname then tells which port it took.
    sockaddr_in addr = LoopbackAddress(0);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, Backlog) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    Port = ntohs(addr.sin_port);
    return s;
}

int ConnectToLoopback(uint16_t Port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = LoopbackAddress(Port);
    // The system completes the connection from the listener's backlog, so this returns without an
    // accept.
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        throw std::runtime_error("cannot connect on loopback");
    }
    return s;
}

void MakeWakePair(int& Reader, int& Writer)
{
    int pipeFds[2];
    // Non-blocking at both ends: DrainWake stops at an empty pipe instead of hanging, and Wake
    // cannot block on a full one.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    Reader = pipeFds[0];
    Writer = pipeFds[1];
}

void Wake(int Writer)
{
    const char c = 0;
    // A byte that finds the pipe full may be lost, since the bytes already there wake the reader.
    [[maybe_unused]] auto n = ::write(Writer, &c, 1);
}

void DrainWake(int Reader)
{
    char drain[64];
    while (::read(Reader, drain, sizeof drain) > 0) {
    }
}

bool Wait(int WakeReader, int Listener, bool Accepting, int Client, bool Paused, Readiness& Ready)
{
    // With no events asked for, poll still reports hang-ups and errors, so a paused client can
    // show up as ready while its waiting data does not.
    pollfd p[3] = {{WakeReader, POLLIN, 0},
                   {Listener, short(Accepting ? POLLIN : 0), 0},
                   {Client, short(Paused ? 0 : POLLIN), 0}};
    if (::poll(p, Client >= 0 ? 3 : 2, -1) < 0) return false;
    Ready.wake = p[0].revents != 0;
    Ready.listener = (p[1].revents & POLLIN) != 0;
    Ready.client = Client >= 0 && (p[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return true;
}

int Accept(int Listener) { return ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC); }

std::ptrdiff_t Receive(int Socket, char* Buffer, size_t Size) { return ::recv(Socket, Buffer, Size, 0); }

// A copy of the descriptor of its own, so that a close by the module's thread cannot pull the
// socket out from under a send that is under way.
int BeginSend(int Socket) { return ::fcntl(Socket, F_DUPFD_CLOEXEC, 0); }

void SendAll(int Socket, std::string_view Bytes)
{
    while (!Bytes.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error; SIGPIPE would otherwise end
        // the test process.
        const ssize_t n = ::send(Socket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        Bytes.remove_prefix(size_t(n));
    }
}

void EndSend(int Socket) { ::close(Socket); }

void CloseConnection(int Socket, bool Reset)
{
    if (Reset) {
        // Lingering for 0 seconds makes close drop unsent data and send RST.
        const linger hard{1, 0};
        ::setsockopt(Socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    // wakes a send blocked on a copy of the descriptor
    if (!Reset) ::shutdown(Socket, SHUT_RDWR);
    ::close(Socket);
}

void Close(int Socket) { ::close(Socket); }

size_t Unread(int Socket)
{
    int count = 0;
    return ::ioctl(Socket, FIONREAD, &count) == 0 && count > 0 ? size_t(count) : 0;
}

void SetReceiveBuffer(int Listener, int Bytes) { ::setsockopt(Listener, SOL_SOCKET, SO_RCVBUF, &Bytes, sizeof Bytes); }

} // namespace SocketShim
