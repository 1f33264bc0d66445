#pragma once
// Profile (INI) file routines on a named file; the format is ProfileText.h's, the file's
// encoding ProfileEncoding.h's: in a UTF-16 file, texts go in and come out in the system's code
// page, as with the system's own routines. Any thread; writers of one file that may run at the
// same time hold its ProfileLock, or one may lose the other's write.

#include <cstddef>
#include <string>
#include <string_view>

class ProfileFileOps;

// Reads Key of Section from the file at Path. Returns Default when the file, the section or the
// key is missing, or the file is not a regular file or cannot be read. The value comes back cut
// to BufferSize - 1 bytes, as through a buffer of BufferSize bytes with its terminating zero.
std::string GetPrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Default,
                                    size_t BufferSize, const std::string& Path);

// Sets Key of Section to Value, creating the file, the section and the key as needed; every other
// byte of the file stays as it was. A value is one line: it is cut at its first line break (a
// lone carriage return is none). A symbolic link is written through to its target. The file is
// replaced in one step (a new file beside it, then a rename), so that a failure leaves the old
// file whole; where that cannot be done but the file can be written (or it has other names), it
// is rewritten in place. Owner and mode stay; a new file gets the mode the umask gives. Returns
// false when the file could not be written.
bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path);

// The same on the given file operations instead of the system's.
bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path, const ProfileFileOps& Files);
