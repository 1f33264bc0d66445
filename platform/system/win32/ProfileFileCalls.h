#pragma once
// The few POSIX file calls the profile routines use, as the Windows C runtime offers them. Files
// are read and written as bytes: line ends are the file's own.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#ifndef O_CLOEXEC
#define O_CLOEXEC O_BINARY
#endif

// Permissions other than the read-only attribute do not exist here; a new file is writable.
inline int fchmod(int, mode_t) { return 0; }
inline int fsync(int Fd) { return _commit(Fd); }

// Puts the file at From in place of To in one step, To existing or not (the platform's replace).
bool RenameOver(const std::string& From, const std::string& To);
