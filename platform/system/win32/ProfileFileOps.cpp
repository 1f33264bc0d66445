/*
 * Reads whole files, puts new text in their place and holds lock files, all through Win32 calls.
 * FindWritable yields the Target that Replace and Overwrite take. Replace writes a temporary file
 * beside the target and swaps it in, so the old text stays until the new one is complete;
 * Overwrite changes the existing file itself. A system call that fails shows up as false, nullopt
 * or an attempt without a lock.
 */
#include "ProfileFileOps.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>

namespace {

// Closes a file handle once, when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(HANDLE Handle) : handle_(Handle) {}
    ~FileHandle()
    {
        if (Valid()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // Closes ahead of the destructor so that the caller learns whether the close succeeded. The
    // handle is marked invalid first, which keeps the destructor from closing it a second time.
    bool Close()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// Lets others go on reading, writing, renaming or deleting a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

size_t LastSeparator(const std::string& Path) { return Path.find_last_of("/\\"); }

// Keeps the separator, so that a name can be appended directly: "C:\a\b.ini" gives "C:\a\". A bare
// "b.ini" gives an empty string, and the appended name stays relative to the current directory.
std::string DirectoryOf(const std::string& Path)
{
    const size_t slash = LastSeparator(Path);
    return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

bool WriteAllAt(HANDLE File, std::string_view Data)
{
    // Overwrite may have moved the file pointer to the new end while making room, so writing
    // starts with a rewind.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(File, start, nullptr, FILE_BEGIN)) return false;
    while (!Data.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so longer text goes out in pieces of at most 1 GiB.
        const DWORD chunk = DWORD(std::min<size_t>(Data.size(), 1u << 30));
        // A success that wrote nothing counts as a failure; otherwise the loop could go on
        // forever.
        if (!WriteFile(File, Data.data(), chunk, &written, nullptr) || written == 0) return false;
        Data.remove_prefix(written);
    }
    return true;
}

// The start of the names of the hidden files that go with Path: ".name." in its folder.
std::string HiddenBeside(const std::string& Path)
{
    const size_t slash = LastSeparator(Path);
    return DirectoryOf(Path) + "." + Path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
}

// Makes a new file beside Path that nobody else has open; its name goes to Name.
FileHandle CreateBeside(const std::string& Path, std::string& Name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string prefix = HiddenBeside(Path);
    std::random_device random;
    // The bounds are inclusive and sizeof counts the closing zero: 37 - 2 = 35 is the index of
    // '9'.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        Name = prefix;
        for (int i = 0; i < 6; ++i) Name += kLetters[pick(random)];
        // CREATE_NEW refuses a name that exists, so no other file is ever taken over.
        HANDLE file = CreateFileA(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name clash is worth another try. Any other error, such as a missing folder, would
        // come again with the next name, so the invalid handle goes back at once.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return FileHandle(file);
    }
    return FileHandle(INVALID_HANDLE_VALUE);
}

// Whether the file at Path has other names, which replacing it would leave with the old text.
bool HasOtherNames(const std::string& Path)
{
    // Access 0 asks for neither reading nor writing, which is enough to query the link count.
    const FileHandle file(CreateFileA(Path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // When the count cannot be had the answer is true, so Replace refuses rather than risk
    // splitting the names.
    return !file.Valid() || !GetFileInformationByHandle(file.Get(), &info) || info.nNumberOfLinks > 1;
}

// A lock file open without sharing: while it is open nobody else can open it, and it goes when it
// is closed.
class Win32HeldLock final : public ProfileFileOps::HeldLock {
public:
    explicit Win32HeldLock(HANDLE File) : file_(File) {}

private:
    FileHandle file_;
};

class Win32ProfileFileOps final : public ProfileFileOps {
public:
    std::optional<std::string> Read(const std::string& Path) const override
    {
        const DWORD attributes = GetFileAttributesA(Path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
        const FileHandle file(
            CreateFileA(Path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // Checked again on the open file: only a file on disk, never a device or a pipe.
        if (!file.Valid() || GetFileType(file.Get()) != FILE_TYPE_DISK) return std::nullopt;
        try {
            std::string text;
            char chunk[65536];
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
                // A successful read of zero bytes is the end of the file.
                if (got == 0) return text;
                text.append(chunk, got);
            }
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        } catch (const std::length_error&) {
            return std::nullopt;
        }
    }

    std::optional<Target> FindWritable(const std::string& Path) const override
    {
        const DWORD attributes = GetFileAttributesA(Path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            // A missing file is a target still to be made. With other errors, such as denied
            // access, it is unknown whether the file exists, so there is no target.
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Target{Path, false};
            return std::nullopt;
        }
        // The read-only attribute makes the file read-only for everybody.
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) != 0)
            return std::nullopt;
        return Target{Path, true};
    }

    // File.Exists picks the swap: ReplaceFileA needs a file to replace, while the move, not told
    // to replace, fails if a file has appeared there since FindWritable looked.
    bool Replace(const Target& File, std::string_view Text) const override
    {
        if (File.Exists && HasOtherNames(File.Path)) return false;
        std::string temp;
        FileHandle file = CreateBeside(File.Path, temp);
        if (!file.Valid()) return false;
        // Flushed before the swap, so that the target's name does not come to stand for text still
        // in the cache.
        bool ok = WriteAllAt(file.Get(), Text) && FlushFileBuffers(file.Get());
        // Close stands first so that it runs after a failed write too. The swap needs it done: the
        // temporary file was opened without sharing, and the open handle would block it.
        ok = file.Close() && ok;
        // The system's replace keeps the old file's attributes and security settings.
        if (ok && File.Exists)
            ok = ReplaceFileA(File.Path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr) != 0;
        else if (ok)
            ok = MoveFileExA(temp.c_str(), File.Path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!ok) DeleteFileA(temp.c_str());
        return ok;
    }

    LockAttempt TryLock(const std::string& Path) const override
    {
        const std::string name = HiddenBeside(Path) + "lock";
        // OPEN_ALWAYS also takes up a lock file that is already there, since the lock is the open
        // handle and not the file's presence. Delete-on-close removes the file even when the
        // process ends without cleaning up, because the system then closes the handle.
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // The flag is true only for a sharing violation, which means that somebody else has the
        // lock file open; with other errors waiting for a holder would not help.
        if (file == INVALID_HANDLE_VALUE) return {nullptr, GetLastError() == ERROR_SHARING_VIOLATION};
        return {std::make_unique<Win32HeldLock>(file)};
    }

    bool Overwrite(const Target& File, std::string_view Text) const override
    {
        // Others may read meanwhile, but nobody else can open the file for writing.
        FileHandle file(CreateFileA(File.Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid() || GetFileType(file.Get()) != FILE_TYPE_DISK) return false;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.Get(), &size)) return false;
        // Room for the longer text first, so that a full disk leaves the old text whole.
        if (LONGLONG(Text.size()) > size.QuadPart) {
            LARGE_INTEGER end{};
            end.QuadPart = LONGLONG(Text.size());
            if (!SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get())) {
                // Puts the old length back: if growing from 100 to 300 bytes fails, the end
                // returns to 100, and those 100 bytes have not been touched.
                SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN);
                SetEndOfFile(file.Get());
                return false;
            }
        }
        // The end is set after writing to cut off what is left of a longer old text: 40 bytes
        // written over 100 leave a file of 40.
        LARGE_INTEGER end{};
        end.QuadPart = LONGLONG(Text.size());
        const bool ok = WriteAllAt(file.Get(), Text) && SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) &&
                        SetEndOfFile(file.Get()) && FlushFileBuffers(file.Get());
        return file.Close() && ok;
    }
};

} // namespace

// The object is made on the first call, once even when several threads arrive together, and shared
// by all callers.
const ProfileFileOps& ProfileFileOps::System()
{
    static const Win32ProfileFileOps ops;
    return ops;
}
