#pragma once
// The operating system's side of the profile routines: finding, reading and replacing one file.
// Each system supplies its own (posix/, win32/); the format and the order of the steps are shared.
// Stateless; any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ProfileFileOps {
public:
    // Where a write to a name lands: the file itself, symbolic links followed.
    struct Target {
        std::string Path;
        bool Exists = false;
    };

    // The lock of one file's writers, held until it goes.
    class HeldLock {
    public:
        virtual ~HeldLock() = default;
    };
    struct LockAttempt {
        std::unique_ptr<HeldLock> Held; // the lock, when nobody held it
        bool Busy = false;              // another writer holds it
    };

    virtual ~ProfileFileOps() = default;

    // Any thread. This system's file operations.
    static const ProfileFileOps& System();

    // Any thread. The whole content of the regular file at Path, links followed; nothing when it is
    // missing, not a regular file or cannot be read. Never waits on a FIFO or a device.
    virtual std::optional<std::string> Read(const std::string& Path) const = 0;

    // Any thread. The file a write to Path lands in, when this process may write it; nothing when
    // it is not a regular file, counts as read-only (no write permission at all, whoever asks),
    // or its links do not end.
    virtual std::optional<Target> FindWritable(const std::string& Path) const = 0;

    // Any thread. Replaces File whole with Text in one step: a new file beside it, flushed, then
    // renamed over it. An existing file keeps its owner and mode; a new one gets what any new file
    // gets. False, with File untouched and nothing left beside it, when a step is impossible
    // (no file can be made there, the owner cannot be kept, the file has other names, the
    // rename is refused).
    virtual bool Replace(const Target& File, std::string_view Text) const = 0;

    // Any thread. Takes the lock that writers of the file a write to Path lands in hold across
    // writes that belong together, when nobody holds it; never waits. The lock is the system's
    // file locking on a hidden lock file beside the file, removed again when the lock goes; the
    // file itself is not touched. Neither held nor busy where no lock file can be made.
    virtual LockAttempt TryLock(const std::string& Path) const = 0;

    // Any thread. Overwrites the existing File with Text in place, flushed to disk; owner, mode and
    // links stay as they are. For a file that can be written but not replaced. False when the
    // file cannot be written; when space runs out before the first byte is written, File is
    // untouched.
    virtual bool Overwrite(const Target& File, std::string_view Text) const = 0;
};
