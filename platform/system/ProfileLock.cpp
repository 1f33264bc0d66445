#include "ProfileLock.h"

#include <chrono>

#include "Sleep.h"

namespace {

// Holders keep the lock for two small writes; a short pause between tries costs little.
constexpr uint32_t kRetryPauseMs = 10;

} // namespace

ProfileLock::ProfileLock(const std::string& Path) : ProfileLock(Path, ProfileFileOps::System()) {}

ProfileLock::ProfileLock(const std::string& Path, const ProfileFileOps& Files)
{
    // The system offers no wait on a file lock with a deadline, so a busy lock is tried again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestWaitMs);
    for (;;) {
        ProfileFileOps::LockAttempt attempt = Files.TryLock(Path);
        if (!attempt.Busy || std::chrono::steady_clock::now() >= deadline) {
            held_ = std::move(attempt.Held);
            return;
        }
        // Once the program is to end it waits for nobody: the writes go ahead without the lock.
        if (!Sleep(kRetryPauseMs)) return;
    }
}

ProfileLock::~ProfileLock() = default;
