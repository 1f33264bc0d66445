#pragma once
// The class library's profile-file object: remembers a file name; every read and write is one
// profile routine call on that file.

#include "Exception.h"
#include "ProfileLock.h"

class TIniFile {
public:
    // Any thread. Records the name only; the file is not touched.
    explicit TIniFile(AnsiString FileName) : fileName_(std::move(FileName)) {}

    // Main thread. The stored text, at most 2047 bytes, or Default when file, section or key is
    // missing or unreadable. Never raises.
    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default) const;

    // Main thread. Raises EIniFileException "Unable to write to <file name>" when the write fails.
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);

    // Main thread. Holds the file's lock (ProfileLock.h) until the result goes, so that the values
    // written meanwhile are not mixed with those another program writes at the same time.
    ProfileLock Lock() const;

private:
    AnsiString fileName_;
};
