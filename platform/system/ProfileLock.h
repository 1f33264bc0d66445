#pragma once
// The lock that writers of one profile file hold across writes that belong together (the address
// and the port of one close), so that two programs writing at once do not mix their values. It
// binds only writers that take it and changes nothing in the file.

#include <memory>
#include <string>

#include "ProfileFileOps.h"

class ProfileLock {
public:
    // Any thread. Takes the lock of the file at Path, waiting while another writer holds it, which
    // is only for the time of its writes. Past kLongestWait, once a termination request has come
    // (the program must end at once), or where no lock can be made (a folder nobody may write),
    // the writes go ahead without it: a stuck program must not cost this one its settings.
    explicit ProfileLock(const std::string& Path);

    // Any thread. The same on the given file operations instead of the system's.
    ProfileLock(const std::string& Path, const ProfileFileOps& Files);

    // Any thread that holds it. Releases the lock.
    ~ProfileLock();

    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // Any thread. Whether the lock is held, or the writes go ahead without it.
    bool Held() const { return held_ != nullptr; }

    static constexpr int kLongestWaitMs = 10000;

private:
    std::unique_ptr<ProfileFileOps::HeldLock> held_;
};
