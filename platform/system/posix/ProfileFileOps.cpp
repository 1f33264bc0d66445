#include "ProfileFileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>

namespace {

// Linux gives up after as many links.
constexpr int kMaxLinks = 40;

// Closes a descriptor once, when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int Fd) : fd_(Fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path the links starting at Path end in; nothing for a loop or an unreadable link.
std::optional<std::string> FollowLinks(std::string path)
{
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(st.st_mode)) return path;
        std::string to(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || size_t(n) == to.size()) return std::nullopt; // gone or grown meanwhile
        to.resize(size_t(n));
        if (to.front() != '/') to.insert(0, DirectoryOf(path));
        path = std::move(to);
    }
    return std::nullopt;
}

bool WriteAllAt(int fd, std::string_view data)
{
    off_t offset = 0;
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
        offset += n;
    }
    return true;
}

// The start of the names of the hidden files that go with Path: "dir/.name.".
std::string HiddenBeside(const std::string& Path)
{
    const size_t slash = Path.rfind('/');
    return DirectoryOf(Path) + "." + Path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
}

// Opens a new file beside Path that nobody else has opened, with the mode new files get; its name
// goes to Name. -1 when no file can be made there.
int CreateBeside(const std::string& Path, std::string& Name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string prefix = HiddenBeside(Path);
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Name = prefix;
        for (int i = 0; i < 6; ++i) Name += kLetters[pick(random)];
        const int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the new file Fd the owner and mode of the file Path holds now. False when it cannot, or
// when the file has other names, which a rename would leave with the old text.
bool TakeOver(int fd, const std::string& path)
{
    struct stat old {
    }, made{};
    if (::stat(path.c_str(), &old) != 0 || ::fstat(fd, &made) != 0 || old.st_nlink > 1) return false;
    if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

void SyncDirectoryOf(const std::string& path)
{
    const std::string dir = DirectoryOf(path);
    const Descriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get()); // the rename has happened; this only hastens it to disk
}

// An advisory lock on a lock file; the file goes while the lock is still held, so that whoever
// waited on it finds it gone and makes a new one.
class PosixHeldLock final : public ProfileFileOps::HeldLock {
public:
    PosixHeldLock(std::string Name, int Fd) : name_(std::move(Name)), fd_(Fd) {}
    ~PosixHeldLock() override { ::unlink(name_.c_str()); }
    PosixHeldLock(const PosixHeldLock&) = delete;
    PosixHeldLock& operator=(const PosixHeldLock&) = delete;

private:
    std::string name_;
    Descriptor fd_;
};

class PosixProfileFileOps final : public ProfileFileOps {
public:
    std::optional<std::string> Read(const std::string& Path) const override
    {
        struct stat st {};
        if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        // Checked again on the open file: the name may have changed hands since.
        const Descriptor fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        try {
            std::string text;
            text.reserve(size_t(st.st_size));
            char chunk[65536];
            for (;;) {
                const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return std::nullopt;
                if (n == 0) return text;
                text.append(chunk, size_t(n));
            }
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        } catch (const std::length_error&) {
            return std::nullopt;
        }
    }

    std::optional<Target> FindWritable(const std::string& Path) const override
    {
        std::optional<std::string> path = FollowLinks(Path);
        if (!path) return std::nullopt;
        struct stat st {};
        if (::stat(path->c_str(), &st) != 0)
            return errno == ENOENT ? std::optional(Target{*path, false}) : std::nullopt;
        // Without any write permission a file is read-only, also for root.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(path->c_str(), W_OK) != 0) return std::nullopt;
        return Target{std::move(*path), true};
    }

    bool Replace(const Target& File, std::string_view Text) const override
    {
        std::string temp;
        Descriptor fd(CreateBeside(File.Path, temp));
        if (fd.Get() < 0) return false;
        bool ok =
            (!File.Exists || TakeOver(fd.Get(), File.Path)) && WriteAllAt(fd.Get(), Text) && ::fsync(fd.Get()) == 0;
        ok = fd.Close() && ok;
        ok = ok && ::rename(temp.c_str(), File.Path.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
        SyncDirectoryOf(File.Path);
        return true;
    }

    LockAttempt TryLock(const std::string& Path) const override
    {
        const std::optional<std::string> target = FollowLinks(Path);
        if (!target) return {};
        const std::string name = HiddenBeside(*target) + "lock";
        Descriptor fd(::open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
        if (fd.Get() < 0) return {};
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return {nullptr, errno == EWOULDBLOCK};
        // The last holder removes the file before it lets go: a lock on a removed file is no lock.
        struct stat held {
        }, named{};
        if (::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode)) return {};
        if (::lstat(name.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
            return {nullptr, true};
        return {std::make_unique<PosixHeldLock>(name, fd.Release())};
    }

    bool Overwrite(const Target& File, std::string_view Text) const override
    {
        Descriptor fd(::open(File.Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        // Room for the longer text first, so that a full disk leaves the old text whole.
        if (off_t(Text.size()) > st.st_size) {
            const int error = ::posix_fallocate(fd.Get(), st.st_size, off_t(Text.size()) - st.st_size);
            if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
                (void)::ftruncate(fd.Get(), st.st_size);
                return false;
            }
        }
        const bool ok =
            WriteAllAt(fd.Get(), Text) && ::ftruncate(fd.Get(), off_t(Text.size())) == 0 && ::fsync(fd.Get()) == 0;
        return fd.Close() && ok;
    }
};

} // namespace

const ProfileFileOps& ProfileFileOps::System()
{
    static const PosixProfileFileOps ops;
    return ops;
}
