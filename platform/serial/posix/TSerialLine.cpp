#include "TSerialLine.h"

#include "ESerialLineError.h"
#include "LineSpeed.h"
#include "SerialMessage.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The name of the group that owns Path; empty when it cannot be found.
AnsiString OwningGroup(const AnsiString& Path)
{
    struct stat info {};
    if (::stat(Path.c_str(), &info) != 0) return {};
    std::string buffer(16384, '\0');
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::to_string(info.st_gid);
    return found->gr_name;
}

AnsiString SystemText(int Error)
{
    char text[256] = {};
    return ::strerror_r(Error, text, sizeof text);
}

[[noreturn]] void RaiseOpenError(int Error, const AnsiString& Device, const AnsiString& Line)
{
    switch (Error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: throw ESerialLineError(SerialMessage::NotFound(Line, TSerialLine::Lines()));
    case EACCES:
    case EPERM: throw ESerialLineError(SerialMessage::PermissionDenied(Line, OwningGroup(Device)));
    case EBUSY:
    case EWOULDBLOCK: throw ESerialLineError(SerialMessage::InUse(Line));
    case ENOTTY: throw ESerialLineError(SerialMessage::NotASerialLine(Line));
    default: throw ESerialLineError(SerialMessage::OpenFailed(Line, SystemText(Error)));
    }
}

// 8N1, no flow control, raw: no byte translated or dropped, no echo, no signal characters.
int MakeRaw(int Fd)
{
    termios settings{};
    if (::tcgetattr(Fd, &settings) != 0) return errno;
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(Fd, TCSANOW, &settings) != 0) return errno;
    return 0;
}

// RTS first: with DTR still asserted alone the module only notes where its next reset would
// go; with RTS asserted alone it would be held in reset. A line without modem lines (a
// pseudo-terminal) refuses both, and is used all the same.
void ReleaseModemLines(int Fd)
{
    int rts = TIOCM_RTS;
    ::ioctl(Fd, TIOCMBIC, &rts);
    int dtr = TIOCM_DTR;
    ::ioctl(Fd, TIOCMBIC, &dtr);
}

// A tty of /sys/class/tty is a serial line when it has a device behind it; the PC's fixed UART
// slots (ttyS) count only when a UART answers there (type not 0, "unknown").
bool IsSerialLine(const std::string& Name)
{
    const std::string base = "/sys/class/tty/" + Name;
    struct stat info {};
    if (::stat((base + "/device").c_str(), &info) != 0) return false;
    std::ifstream type(base + "/type");
    int kind = -1;
    if (type >> kind) return kind != 0;
    return true;
}

// Orders ttyUSB2 before ttyUSB10.
bool NaturalLess(const AnsiString& A, const AnsiString& B)
{
    const auto digits = [](const AnsiString& S) { return S.size() - (S.find_last_not_of("0123456789") + 1); };
    const size_t a = A.size() - digits(A);
    const size_t b = B.size() - digits(B);
    if (A.compare(0, a, B, 0, b) != 0) return A.compare(0, a, B, 0, b) < 0;
    if (A.size() - a != B.size() - b) return A.size() - a < B.size() - b;
    return A < B;
}

} // namespace

std::vector<AnsiString> TSerialLine::Lines()
{
    std::vector<AnsiString> lines;
    DIR* dir = ::opendir("/sys/class/tty");
    if (dir == nullptr) return lines;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && IsSerialLine(name)) lines.push_back("/dev/" + name);
    }
    ::closedir(dir);
    std::sort(lines.begin(), lines.end(), NaturalLess);
    return lines;
}

TSerialLine::Handle TSerialLine::OpenDevice(const AnsiString& Device, const AnsiString& Line, int Speed)
{
    const int fd = ::open(Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) RaiseOpenError(errno, Device, Line);
    int error = 0;
    if (!::isatty(fd)) {
        error = ENOTTY;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another program of ours, or one that locks as serial tools do (minicom, picocom).
        error = errno;
    } else if (::ioctl(fd, TIOCEXCL) != 0 || (error = MakeRaw(fd)) != 0 || (error = LineSpeed::Set(fd, Speed)) != 0) {
        if (error == 0) error = errno;
    }
    if (error != 0) {
        ::close(fd);
        RaiseOpenError(error, Device, Line);
    }
    ReleaseModemLines(fd);
    return fd;
}

void TSerialLine::CloseDevice(Handle Device) { ::close(int(Device)); }

int TSerialLine::OpenWake() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void TSerialLine::CloseWake() const { ::close(wake_); }

void TSerialLine::Interrupt() const
{
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

void TSerialLine::ResetWake() const
{
    uint64_t drained;
    while (::read(wake_, &drained, sizeof drained) > 0) {
    }
}

TSerialLine::ReadResult TSerialLine::ReceiveFrom(Handle Device, char* Buffer, size_t Size, int TimeoutMs)
{
    const int fd = int(Device);
    // While the module floods, the next bytes are there already: read first, wait only when
    // there are none.
    for (;;) {
        const ssize_t n = ::read(fd, Buffer, Size);
        if (n > 0) return {ReadEnd::Bytes, size_t(n)};
        // A tty reads 0 bytes once its carrier is gone, a pseudo-terminal EIO once the other
        // end has closed, a USB adapter EIO or ENODEV once it is unplugged.
        if (n == 0) return {ReadEnd::Gone, 0};
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return {ReadEnd::Gone, 0};
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
        int ready;
        while ((ready = ::poll(p, 2, TimeoutMs)) < 0) {
            if (errno != EINTR) return {ReadEnd::Gone, 0};
        }
        if (p[1].revents != 0) return {ReadEnd::Closed, 0};
        if (ready == 0) return {ReadEnd::Idle, 0};
        // POLLIN, POLLHUP or POLLERR: the read says which.
    }
}

size_t TSerialLine::SendTo(Handle Device, const AnsiString& Line, const char* Buffer, size_t Size,
                           std::chrono::steady_clock::time_point Deadline)
{
    const int fd = int(Device);
    for (;;) {
        const ssize_t n = ::write(fd, Buffer, Size);
        if (n >= 0) return size_t(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN) throw ESerialLineError(SerialMessage::Gone(Line));
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw ESerialLineError(SerialMessage::Stalled(Line));
        pollfd p[2] = {{fd, POLLOUT, 0}, {wake_, POLLIN, 0}};
        const int ready = ::poll(p, 2, int(std::min<int64_t>(left.count(), 1 << 30)));
        if (ready < 0 && errno != EINTR) throw ESerialLineError(SerialMessage::Gone(Line));
        if (p[1].revents != 0) return 0;
    }
}
