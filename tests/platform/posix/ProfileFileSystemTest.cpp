// The profile routines on what only a POSIX file system has: links, owners, modes, the umask,
// FIFOs and devices. The Windows routines' read-only attribute and replace are covered by
// ProfileTest.cpp and the differential test.

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Profile.h"
#include "ProfileFileFixture.h"
#include "ProfileFileOps.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

bool RunningAsRoot() { return ::geteuid() == 0; }

// Runs Body in a child process and gives its exit code: 0 when Body returned true, 1 when false,
// 128 + the signal when it was killed. With AsNobody, when the tests run as root (who may write
// anything), the child first becomes the unprivileged user 65534. Alarm bounds a child that
// blocks, so that a fault fails the test instead of hanging it.
int RunInChild(const std::function<bool()>& Body, bool AsNobody, unsigned Alarm = 10)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(Alarm);
        if (AsNobody && RunningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        ::_exit(Body() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct stat StatOf(const std::string& path, bool followLinks = true)
{
    struct stat st {};
    if (followLinks)
        ::stat(path.c_str(), &st);
    else
        ::lstat(path.c_str(), &st);
    return st;
}

// A write lands in the file a link points to; the link stays a link.
TEST_F(ProfileFile, WritesGoThroughSymbolicLinksToTheirTarget)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link name in dir -> what it holds
        std::string target;                                     // the file that must get the values
        bool targetExists;
    } cases[] = {
        {"to a sibling", {{"kelvara.ini", "real.ini"}}, "real.ini", true},
        {"into a folder", {{"kelvara.ini", "sub/real.ini"}}, "sub/real.ini", true},
        {"by an absolute path", {{"kelvara.ini", (dir / "sub" / "real.ini").string()}}, "sub/real.ini", true},
        {"through a chain", {{"kelvara.ini", "sub/link.ini"}, {"sub/link.ini", "../real.ini"}}, "real.ini", true},
        {"to a file not there yet", {{"kelvara.ini", "sub/new.ini"}}, "sub/new.ini", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        const std::string target = (dir / c.target).string();
        if (c.targetExists) WriteAt(target, "[Other]\r\nKey=1\r\n[Edits]\r\nEdit1=old\r\n");
        for (const auto& [link, to] : c.links) fs::create_symlink(to, dir / link);

        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "new", path));
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2323", path));

        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(ContentAt(target), c.targetExists ? "[Other]\r\nKey=1\r\n[Edits]\r\nEdit1=new\r\nEdit2=2323\r\n"
                                                    : "[Edits]\r\nEdit1=new\r\nEdit2=2323\r\n");
        EXPECT_EQ(Read("Edit1"), "new");
        for (const auto& [link, to] : c.links) EXPECT_EQ(fs::read_symlink(dir / link), to);
    }
}

// A file with a second name is rewritten in place, so that both names see the new values.
TEST_F(ProfileFile, AFileWithSeveralNamesKeepsThemAll)
{
    const std::string other = (dir / "other-name.ini").string();
    Write("[Edits]\r\nEdit1=old\r\n");
    fs::create_hard_link(path, other);
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "new", path));
    EXPECT_EQ(ContentAt(other), "[Edits]\r\nEdit1=new\r\n");
    EXPECT_EQ(StatOf(path).st_ino, StatOf(other).st_ino);
}

TEST_F(ProfileFile, LinkLoopReadsAsMissingAndCannotBeWritten)
{
    fs::create_symlink("other.ini", path);
    fs::create_symlink("kelvara.ini", dir / "other.ini");
    EXPECT_EQ(Read("Edit1"), "<default>");
    EXPECT_FALSE(WritePrivateProfileString("Edits", "Edit1", "x", path));
    EXPECT_TRUE(fs::is_symlink(path));
}

// The file's owner and mode survive a write; root's write leaves the user's file the user's.
TEST_F(ProfileFile, AnExistingFileKeepsItsOwnerAndMode)
{
    const uid_t other = RunningAsRoot() ? kNobody : ::getuid();
    const gid_t otherGroup = RunningAsRoot() ? kNobody : ::getgid();
    const struct {
        mode_t mode;
        uid_t owner;
        gid_t group;
    } cases[] = {
        {0600, other, otherGroup},      {0640, other, otherGroup}, {0664, ::getuid(), ::getgid()},
        {0604, ::getuid(), otherGroup}, {0660, other, ::getgid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.owner) + ":" + std::to_string(c.group));
        Write("[Edits]\n");
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "x", path));
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(Read("Edit1"), "x");
    }
}

// A new file gets the mode any program's new file gets: read and write for all, less the umask.
TEST_F(ProfileFile, ANewFileGetsTheModeTheUmaskGives)
{
    const struct {
        mode_t umask, mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}, {0, 0666}};
    const mode_t saved = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.umask));
        fs::remove(path);
        ::umask(c.umask);
        EXPECT_TRUE(WritePrivateProfileString("Edits", "Edit1", "x", path));
        EXPECT_EQ(StatOf(path).st_mode & 07777, c.mode);
    }
    ::umask(saved);
}

// Who may write what, seen by an ordinary user (the child drops root): a file the user may write is
// written even where no file can be created or renamed beside it, rewritten in place then.
TEST_F(ProfileFile, AWritableFileIsWrittenWhereNoFileCanBeReplacedBesideIt)
{
    enum Owner { User, Other }; // Other: root, while the writer is the unprivileged user
    const struct {
        const char* name;
        mode_t dirMode;
        Owner dirOwner;
        mode_t fileMode;
        Owner fileOwner;
        bool written;
        bool sameFile; // rewritten in place: same inode
    } cases[] = {
        {"folder not writable, file writable", 0555, User, 0666, User, true, true},
        {"someone else's folder, file writable by all", 0755, Other, 0666, Other, true, true},
        {"sticky folder, someone else's file writable by all", 01777, Other, 0666, Other, true, true},
        {"writable folder, someone else's file writable by all", 0777, Other, 0666, Other, true, true},
        {"writable folder, own file", 0755, User, 0640, User, true, false},
        {"folder not writable, someone else's file", 0555, User, 0644, Other, false, true},
        {"writable folder, someone else's file", 0777, Other, 0644, Other, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!RunningAsRoot() && (c.dirOwner == Other || c.fileOwner == Other)) continue; // needs a second user
        const fs::path folder = dir / "folder";
        const std::string file = (folder / "kelvara.ini").string();
        const uid_t user = RunningAsRoot() ? kNobody : ::getuid();
        ::chmod(folder.c_str(), 0755);
        fs::remove_all(folder);
        fs::create_directory(folder);
        WriteAt(file, "[Edits]\r\nEdit1=old\r\n[Other]\r\nKey=1\r\n");
        ASSERT_EQ(::chown(file.c_str(), c.fileOwner == User ? user : 0, c.fileOwner == User ? user : 0), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.dirOwner == User ? user : 0, c.dirOwner == User ? user : 0), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.dirMode), 0);
        const struct stat before = StatOf(file);

        EXPECT_EQ(RunInChild([&] { return WritePrivateProfileString("Edits", "Edit1", "new", file); }, true),
                  c.written ? 0 : 1);

        const struct stat after = StatOf(file);
        EXPECT_EQ(ContentAt(file), c.written ? "[Edits]\r\nEdit1=new\r\n[Other]\r\nKey=1\r\n"
                                             : "[Edits]\r\nEdit1=old\r\n[Other]\r\nKey=1\r\n");
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (c.sameFile) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"kelvara.ini"});
        ::chmod(folder.c_str(), 0755);
    }
}

// The system's file operations with the one-step replace refused, as a file bind-mounted into a
// container refuses the rename, and the in-place write failing: before the first byte, as on a
// full disk, or part way through, as on an I/O error, leaving the front of the new text over the
// old. Only the first in-place write fails; a later one (putting the old text back) works.
enum class InPlace { Works, Fails, FailsPartWay };

class RefusingFileOps final : public ProfileFileOps {
public:
    RefusingFileOps(bool ReplaceWorks, InPlace Overwrite) : replaceWorks_(ReplaceWorks), overwrite_(Overwrite) {}
    std::optional<std::string> Read(const std::string& Path) const override { return System().Read(Path); }
    std::optional<Target> FindWritable(const std::string& Path) const override { return System().FindWritable(Path); }
    bool Replace(const Target& File, std::string_view Text) const override
    {
        return replaceWorks_ && System().Replace(File, Text);
    }
    LockAttempt TryLock(const std::string& Path) const override { return System().TryLock(Path); }
    bool Overwrite(const Target& File, std::string_view Text) const override
    {
        if (overwriteTried_++ > 0 || overwrite_ == InPlace::Works) return System().Overwrite(File, Text);
        if (overwrite_ == InPlace::FailsPartWay) {
            std::fstream file(File.Path, std::ios::binary | std::ios::in | std::ios::out);
            file.write(Text.data(), std::streamsize(Text.size() - 3));
        }
        return false;
    }
    bool OverwriteTried() const { return overwriteTried_ > 0; }

private:
    bool replaceWorks_;
    InPlace overwrite_;
    mutable int overwriteTried_ = 0;
};

TEST_F(ProfileFile, WhereReplacingIsRefusedTheFileIsRewrittenInPlace)
{
    const std::string old = "[Edits]\r\nEdit1=old\r\nEdit2=23\r\n";
    const std::string written = "[Edits]\r\nEdit1=10.1.2.3\r\nEdit2=23\r\n";
    const struct {
        const char* name;
        bool exists, replaceWorks;
        InPlace overwrite;
        bool written, overwriteTried;
    } cases[] = {
        {"replace works", true, true, InPlace::Works, true, false},
        {"replace refused", true, false, InPlace::Works, true, true},
        {"replace refused, in-place write fails", true, false, InPlace::Fails, false, true},
        {"replace refused, in-place write fails part way", true, false, InPlace::FailsPartWay, false, true},
        {"replace refused for a new file", false, false, InPlace::Works, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (c.exists) Write(old);
        const struct stat before = StatOf(path);
        const RefusingFileOps files(c.replaceWorks, c.overwrite);

        EXPECT_EQ(WritePrivateProfileString("Edits", "Edit1", "10.1.2.3", path, files), c.written);
        EXPECT_EQ(files.OverwriteTried(), c.overwriteTried);
        if (c.exists) {
            EXPECT_EQ(Content(), c.written ? written : old);
            EXPECT_EQ(StatOf(path).st_ino == before.st_ino, !c.replaceWorks);
        }
        EXPECT_EQ(Entries(dir), c.exists ? std::vector<std::string>{"kelvara.ini"} : std::vector<std::string>{});
    }
}

// A FIFO, a device, a socket or a folder by the settings name: reading gives the defaults at once
// (a FIFO with no writer would block an open for ever), and a write fails without touching it.
TEST_F(ProfileFile, WhatIsNotARegularFileReadsAsMissingAndCannotBeWritten)
{
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"link to a FIFO",
         [this](const std::string& p) {
             ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
             fs::create_symlink("fifo", p);
         }},
        {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
        {"folder", [](const std::string& p) { fs::create_directory(p); }},
        {"socket",
         [](const std::string& p) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ::close(s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make(path);
        const struct stat before = StatOf(path, false);
        EXPECT_EQ(RunInChild([&] { return Read("Edit1") == "<default>" && Read("Edit2", "") == ""; }, false), 0);
        EXPECT_EQ(RunInChild([&] { return WritePrivateProfileString("Edits", "Edit1", "x", path); }, false), 1);
        const struct stat after = StatOf(path, false);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

} // namespace
