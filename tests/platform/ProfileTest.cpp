// The profile routines and TIniFile on real files in a scratch directory.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "CondVar.h"
#include "MutexLock.h"
#include "Profile.h"
#include "ProfileFileOps.h"
#include "ProfileLock.h"
#include "TIniFile.h"
#include "UnicodeFile.h"

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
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

#endif

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kelvara-profile-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::chmod(dir.string().c_str(), 0755);
        path = (dir / "kelvara.ini").string();
    }
    void TearDown() override
    {
        ::chmod(dir.string().c_str(), 0755);
        ::chmod(path.c_str(), 0644);
        fs::remove_all(dir);
    }
    static void WriteAt(const std::string& where, const std::string& content)
    {
        std::ofstream(where, std::ios::binary) << content;
    }
    static std::string ContentAt(const std::string& where)
    {
        std::ifstream in(where, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& content) const { WriteAt(path, content); }
    std::string Content() const { return ContentAt(path); }
    std::string Read(const char* key, const char* def = "<default>") const
    {
        return GetPrivateProfileString("Edits", key, def, 2048, path);
    }
    std::vector<std::string> Entries(const fs::path& in) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(in)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    std::string path;
};

TEST_F(ProfileFile, ReadingWhatAFileHolds)
{
    const struct {
        const char* name;
        std::string content;
        std::string edit1, edit2;
    } cases[] = {
        {"no file", "", "<default>", "<default>"},
        {"plain", "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n", "10.0.0.7", "2323"},
        {"without Edit2", "[Edits]\nEdit1=10.0.0.7\n", "10.0.0.7", "<default>"},
        {"empty value is not missing", "[Edits]\nEdit1=\nEdit2=23\n", "", "23"},
        {"letters as port", "[Edits]\nEdit2=abc\n", "<default>", "abc"},
        {"names in any case, blanks around", "[ edits ]\n  EDIT1 =  host  \n", "host", "<default>"},
        {"quoted value", "[Edits]\nEdit1=\"  spaced  \"\n", "  spaced  ", "<default>"},
        {"comment and other sections", "; note\n[Other]\nEdit1=no\n[Edits]\nEdit1=yes\n", "yes", "<default>"},
        {"only the first section of a name", "[Edits]\nEdit1=first\n[Edits]\nEdit1=second\nEdit2=9\n", "first",
         "<default>"},
        {"malformed lines", "[Edits\nEdit1\n=x\n[Edits]\nnonsense\nEdit2=5", "<default>", "5"},
        {"binary around a section", std::string("\0\xff\x01", 3) + "garbage\n[Edits]\nEdit1=\x01\x02\n\xfe\xff",
         "\x01\x02", "<default>"},
        {"binary line is no section", std::string("\0[Edits]\nEdit1=x\n", 17), "<default>", "<default>"},
        {"bytes that are not UTF-8", "[Edits]\r\nEdit1=caf\xe9 \xff\xfe\r\nEdit2=\xc3\r\n", "caf\xe9 \xff\xfe", "\xc3"},
        {"saved as Unicode", UnicodeFile(u"[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n"), "10.0.0.7", "2323"},
        {"saved as Unicode, line feeds only", UnicodeFile(u"; \u0141\u00f3d\u017a\n[Edits]\nEdit2=23\n"), "<default>",
         "23"},
        {"UTF-8 mark before the first section", "\xef\xbb\xbf[Edits]\r\nEdit1=10.0.0.7\r\n", "10.0.0.7", "<default>"},
    };
    for (const auto& c : cases) {
        fs::remove(path);
        if (std::string(c.name) != "no file") Write(c.content);
        EXPECT_EQ(Read("Edit1"), c.edit1) << c.name;
        EXPECT_EQ(Read("Edit2"), c.edit2) << c.name;
    }
}

// The read limit counts bytes: a cut may fall inside a character of several bytes.
TEST_F(ProfileFile, LongValuesComeBackCutTo2047Bytes)
{
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"one-byte characters", std::string(5000, 'v')},
        {"cut through a two-byte character", std::string(2046, 'a') + "\xc3\xa9\xc3\xa9"},
        {"cut through a three-byte character", std::string(2045, 'a') + "\xe2\x82\xac"},
        {"bytes that are not UTF-8", std::string(3000, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", c.value, path));
        EXPECT_EQ(Read("Edit1"), c.value.substr(0, 2047));
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Edits", "Edit1", "x"), c.value.substr(0, 2047));
    }
}

// A large file is nobody's mistake to punish: it is read, and what is not ours stays byte for byte.
TEST_F(ProfileFile, LargeFileIsReadAndWrittenLikeAnyOther)
{
    std::string block;
    for (int i = 0; i < 4096; ++i) block += "key" + std::to_string(i) + "=\xff\xfe value\r\n";
    std::string filler;
    while (filler.size() < (17u << 20)) filler += block; // beyond any limit of 16 MiB
    const std::string head = "[Edits]\r\nEdit1=big\r\n";
    const std::string tail = "[Other]\r\n" + filler;
    Write(head + tail);
    EXPECT_EQ(Read("Edit1"), "big");

    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2323", path));
    EXPECT_EQ(Read("Edit2"), "2323");
    EXPECT_TRUE(Content() == head + "Edit2=2323\r\n" + tail) << "the rest of the file changed";
}

TEST_F(ProfileFile, WritingKeepsEverythingElse)
{
    Write("; settings\r\n[Other]\r\nKey=1\r\n\r\n[Edits]\r\nEdit2=23\r\nExtra=keep\r\n[Last]\r\nA=b");
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "192.168.4.1", path));
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2323", path));
    EXPECT_EQ(Content(), "; settings\r\n[Other]\r\nKey=1\r\n\r\n[Edits]\r\nEdit2=2323\r\nExtra=keep\r\n"
                         "Edit1=192.168.4.1\r\n[Last]\r\nA=b");
}

// A file stays in the encoding and with the line ends it has.
TEST_F(ProfileFile, WritingKeepsTheFilesEncodingAndLineEnds)
{
    const struct {
        const char* name;
        std::string old;
        std::string written;
    } cases[] = {
        {"8-bit", "[Edits]\nEdit1=old\n", "[Edits]\nEdit1=10.0.0.9\nEdit2=2424\n"},
        {"UTF-8 mark kept", "\xef\xbb\xbf[Edits]\r\nEdit1=old\r\n",
         "\xef\xbb\xbf[Edits]\r\nEdit1=10.0.0.9\r\nEdit2=2424\r\n"},
        {"UTF-8 mark alone", "\xef\xbb\xbf", "\xef\xbb\xbf[Edits]\r\nEdit1=10.0.0.9\r\nEdit2=2424\r\n"},
        {"Unicode", UnicodeFile(u"[Edits]\r\nEdit1=old\r\n[Other]\r\nA=1\r\n"),
         UnicodeFile(u"[Edits]\r\nEdit1=10.0.0.9\r\nEdit2=2424\r\n[Other]\r\nA=1\r\n")},
        {"Unicode, line feeds only", UnicodeFile(u"[Other]\nA=1\n"),
         UnicodeFile(u"[Other]\nA=1\n[Edits]\nEdit1=10.0.0.9\nEdit2=2424\n")},
        {"Unicode mark alone", UnicodeFile(u""), UnicodeFile(u"[Edits]\r\nEdit1=10.0.0.9\r\nEdit2=2424\r\n")},
        {"Unicode text beyond ASCII, a pair and lone surrogates stay",
         UnicodeFile(u"; \u0141\u00f3d\u017a \u0414\u043e\u043c \U0001F4F6\r\n[Edits]\r\n;\xdc00\xd800\r\n"),
         UnicodeFile(u"; \u0141\u00f3d\u017a \u0414\u043e\u043c \U0001F4F6\r\n[Edits]\r\n;\xdc00\xd800\r\n"
                     u"Edit1=10.0.0.9\r\nEdit2=2424\r\n")},
        {"Unicode of an odd length: the last byte gets its zero", UnicodeFile(u"[Other]\r\n") + "x",
         UnicodeFile(u"[Other]\r\nx\r\n[Edits]\r\nEdit1=10.0.0.9\r\nEdit2=2424\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.old);
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "10.0.0.9", path));
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2424", path));
        EXPECT_EQ(Content(), c.written);
        EXPECT_EQ(Read("Edit1"), "10.0.0.9");
        EXPECT_EQ(Read("Edit2"), "2424");
    }
}

TEST_F(ProfileFile, NewFileHasTheSectionAndBothKeys)
{
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "192.168.4.1", path));
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "23", path));
    EXPECT_EQ(Content(), "[Edits]\r\nEdit1=192.168.4.1\r\nEdit2=23\r\n");
}

// What is written reads back unchanged, byte for byte; a line break cannot smuggle in another key.
TEST_F(ProfileFile, ValuesReadBackAsWritten)
{
    const struct {
        std::string written, readBack;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"  leading and trailing  ", "  leading and trailing  "},
        {"\"quoted\"", "\"quoted\""},
        {"'single'", "'single'"},
        {"a=b;c[d]", "a=b;c[d]"},
        {"line\r\nEdit2=6666", "line"},
        {"first\nsecond", "first"},
        {"a\rb", "a\rb"},
        {"\rcarriage returns at the ends\r", "\rcarriage returns at the ends\r"},
        {"ends in a line break\r\n", "ends in a line break"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        {"caf\xe9", "caf\xe9"},
        {"\xff\xfe\x80\xc3", "\xff\xfe\x80\xc3"},
        {"\xef\xbf\xbd", "\xef\xbf\xbd"},
        {"\t\xa0tab and no-break\xa0\t", "\t\xa0tab and no-break\xa0\t"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", c.written, path));
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "23", path));
        EXPECT_EQ(Read("Edit1"), c.readBack);
        EXPECT_EQ(Read("Edit2"), "23");
    }
}

TEST_F(ProfileFile, FailedWriteLeavesTheOldFileWholeAndRaises)
{
    Write("[Edits]\r\nEdit1=old\r\n");
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileString("Edits", "Edit1", "new", path));
    EXPECT_EQ(Content(), "[Edits]\r\nEdit1=old\r\n");

    TIniFile ini(path);
    try {
        ini.WriteString("Edits", "Edit1", "new");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + path);
    }

    ::chmod(path.c_str(), 0644);
    fs::remove(path);
    fs::create_directory(path); // a directory where the file should be
    EXPECT_FALSE(WritePrivateProfileString("Edits", "Edit1", "new", path));
    fs::remove(path);
    EXPECT_FALSE(WritePrivateProfileString("Edits", "Edit1", "new", (dir / "missing" / "kelvara.ini").string()));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{});
}

TEST_F(ProfileFile, NoTemporaryFilesLeftBehind)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", std::to_string(i), path));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"kelvara.ini"});
}

// Raised once, by any thread; waited for with a deadline, so that a fault fails the test instead
// of hanging it.
class Signal {
public:
    void Raise()
    {
        const MutexLock lock(mutex_);
        raised_ = true;
        changed_.NotifyAll();
    }
    bool Wait()
    {
        const MutexLock lock(mutex_);
        const auto deadline = CondVar::Clock::now() + std::chrono::seconds(60);
        while (!raised_ && changed_.WaitUntil(mutex_, deadline)) {
        }
        return raised_;
    }

private:
    Mutex mutex_;
    CondVar changed_;
    bool raised_ GUARDED_BY(mutex_) = false;
};

// The system's file operations, raising Busy when a lock they try is held by another writer.
class WatchedLockFileOps final : public ProfileFileOps {
public:
    explicit WatchedLockFileOps(Signal& Busy) : busy_(Busy) {}
    std::optional<std::string> Read(const std::string& Path) const override { return System().Read(Path); }
    std::optional<Target> FindWritable(const std::string& Path) const override { return System().FindWritable(Path); }
    bool Replace(const Target& File, std::string_view Text) const override { return System().Replace(File, Text); }
    bool Overwrite(const Target& File, std::string_view Text) const override { return System().Overwrite(File, Text); }
    LockAttempt TryLock(const std::string& Path) const override
    {
        LockAttempt attempt = System().TryLock(Path);
        if (attempt.Busy) busy_.Raise();
        return attempt;
    }

private:
    Signal& busy_;
};

// Two programs closing at once: each one's address and port stay together. The first holds the
// lock between its two writes until the second has found it held; without the lock, the second's
// pair would land in between and leave the first's port beside the second's address.
TEST_F(ProfileFile, TwoWritersHoldingTheLockDoNotMixTheirValues)
{
    Write("[Edits]\r\nEdit1=old\r\nEdit2=old\r\n");
    Signal secondWaitsOrIsDone;
    const WatchedLockFileOps watched(secondWaitsOrIsDone);
    std::thread second;
    {
        TIniFile ini(path);
        const ProfileLock first = ini.Lock();
        EXPECT_TRUE(first.Held());
        ini.WriteString("Edits", "Edit1", "10.0.0.1");
        second = std::thread([&] {
            {
                const ProfileLock lock(path, watched);
                EXPECT_TRUE(lock.Held());
                EXPECT_TRUE(WritePrivateProfileString("Edits", "Edit1", "10.0.0.2", path));
                EXPECT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2002", path));
            }
            secondWaitsOrIsDone.Raise();
        });
        EXPECT_TRUE(secondWaitsOrIsDone.Wait());
        ini.WriteString("Edits", "Edit2", "1001");
    }
    second.join();
    EXPECT_EQ(Read("Edit1"), "10.0.0.2");
    EXPECT_EQ(Read("Edit2"), "2002");
    EXPECT_EQ(Content(), "[Edits]\r\nEdit1=10.0.0.2\r\nEdit2=2002\r\n");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"kelvara.ini"}); // the lock file goes with the lock
}

// Where no lock file can be made, the writes go ahead without the lock, at once.
TEST_F(ProfileFile, WhereNoLockCanBeMadeTheWritesGoAheadWithoutIt)
{
    const std::string missing = (dir / "missing" / "kelvara.ini").string();
    const ProfileLock lock(missing);
    EXPECT_FALSE(lock.Held());
}

// Links, owners, modes, umask, FIFOs and devices are POSIX file-system matters; the Windows
// routines' read-only attribute and replace are covered above and by the differential test.
#ifndef _WIN32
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
#endif

} // namespace
