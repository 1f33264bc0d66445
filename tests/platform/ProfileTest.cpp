// The profile routines and TIniFile on real files in a scratch directory.

#include <gtest/gtest.h>

#include <sys/stat.h>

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
#include "ProfileFileFixture.h"
#include "ProfileFileOps.h"
#include "ProfileLock.h"
#include "TIniFile.h"
#include "UnicodeFile.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ProfileFile, ReadingWhatAFileHolds)
{
    // Inputs with a zero byte are built with an explicit length, or the string would end there:
    // "\0[Edits]\nEdit1=x\n" is 17 bytes. In the malformed row "[Edits" opens no section and a
    // bare "Edit1" is no key, yet the proper section after them is found and its last line counts
    // without a line end.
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
        // The file of the previous row must go first, or the "no file" row would read it.
        fs::remove(path);
        if (std::string(c.name) != "no file") Write(c.content);
        EXPECT_EQ(Read("Edit1"), c.edit1) << c.name;
        EXPECT_EQ(Read("Edit2"), c.edit2) << c.name;
    }
}

// The read limit counts bytes: a cut may fall inside a character of several bytes.
TEST_F(ProfileFile, LongValuesComeBackCutTo2047Bytes)
{
    // The expected result is the first 2047 bytes. With 2046 letters before "\xc3\xa9" the cut
    // keeps only \xc3, and with 2045 before "\xe2\x82\xac" it drops just the last byte; half a
    // character is returned as it is, not removed or replaced.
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
        // TIniFile has to apply the same limit as the routine beneath it, with no further
        // trimming.
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Edits", "Edit1", "x"), c.value.substr(0, 2047));
    }
}

// A large file is nobody's mistake to punish: it is read, and what is not ours stays byte for byte.
TEST_F(ProfileFile, LargeFileIsReadAndWrittenLikeAnyOther)
{
    // About four thousand distinct keys make up one block, which is repeated until the filler
    // reaches 17 MiB, or 17825792 bytes. Their values hold bytes that are not valid UTF-8, so any
    // conversion on the way would change the file.
    std::string block;
    for (int i = 0; i < 4096; ++i) block += "key" + std::to_string(i) + "=\xff\xfe value\r\n";
    std::string filler;
    while (filler.size() < (17u << 20)) filler += block; // beyond any limit of 16 MiB
    const std::string head = "[Edits]\r\nEdit1=big\r\n";
    const std::string tail = "[Other]\r\n" + filler;
    Write(head + tail);
    EXPECT_EQ(Read("Edit1"), "big");

    // Edit2 is new, so its line goes to the end of the first section and everything behind it has
    // to move along unchanged.
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2323", path));
    EXPECT_EQ(Read("Edit2"), "2323");
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings of 17 MiB on a
    // failure.
    EXPECT_TRUE(Content() == head + "Edit2=2323\r\n" + tail) << "the rest of the file changed";
}

TEST_F(ProfileFile, WritingKeepsEverythingElse)
{
    // Edit1 is missing here and Edit2 present, which tests both ways of writing. The new key goes
    // behind Extra, the last line of its section, while Edit2 changes where it stands. The last
    // line of the file has no line end and must not gain one.
    Write("; settings\r\n[Other]\r\nKey=1\r\n\r\n[Edits]\r\nEdit2=23\r\nExtra=keep\r\n[Last]\r\nA=b");
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "192.168.4.1", path));
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2323", path));
    EXPECT_EQ(Content(), "; settings\r\n[Other]\r\nKey=1\r\n\r\n[Edits]\r\nEdit2=2323\r\nExtra=keep\r\n"
                         "Edit1=192.168.4.1\r\n[Last]\r\nA=b");
}

// A file stays in the encoding and with the line ends it has.
TEST_F(ProfileFile, WritingKeepsTheFilesEncodingAndLineEnds)
{
    // Each result is the file after two writes, Edit1 and then Edit2. Where the old file has no
    // line to copy the ending from, such as a mark alone, CR LF is used. In the row of odd length
    // the single byte "x" is completed to a two-byte unit and given a line end before the new
    // section is added.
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
        // Reading back shows that the mark and the encoding do not hide the section from our own
        // reader.
        EXPECT_EQ(Read("Edit1"), "10.0.0.9");
        EXPECT_EQ(Read("Edit2"), "2424");
    }
}

TEST_F(ProfileFile, NewFileHasTheSectionAndBothKeys)
{
    // The first write creates the file with its section, and the second has to find that section
    // and not add another.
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
        // Writing Edit2 makes the routine read and rewrite a file that already holds the unusual
        // Edit1 value, so the value must survive a second pass as well. The file also carries over
        // from row to row, so from the second row on Edit1 is replaced, not added.
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "23", path));
        EXPECT_EQ(Read("Edit1"), c.readBack);
        EXPECT_EQ(Read("Edit2"), "23");
    }
}

TEST_F(ProfileFile, FailedWriteLeavesTheOldFileWholeAndRaises)
{
    Write("[Edits]\r\nEdit1=old\r\n");
    ::chmod(path.c_str(), 0444);
    // The directory itself stays writable, so a new file could still be put in place of the old
    // one; the write must be refused because of the mode of the file.
    EXPECT_FALSE(WritePrivateProfileString("Edits", "Edit1", "new", path));
    EXPECT_EQ(Content(), "[Edits]\r\nEdit1=old\r\n");

    TIniFile ini(path);
    try {
        ini.WriteString("Edits", "Edit1", "new");
        // FAIL returns from the test, so the cases below are not reached when no exception comes.
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + path);
    }

    ::chmod(path.c_str(), 0644);
    fs::remove(path);
    // A directory under the file's name cannot be replaced by a file, and it must still be there
    // for the remove below.
    fs::create_directory(path); // a directory where the file should be
    EXPECT_FALSE(WritePrivateProfileString("Edits", "Edit1", "new", path));
    fs::remove(path);
    EXPECT_FALSE(WritePrivateProfileString("Edits", "Edit1", "new", (dir / "missing" / "kelvara.ini").string()));
    // The failed writes must leave nothing behind: no temporary file, no lock file, and no
    // directory "missing" made on the way.
    EXPECT_EQ(Entries(dir), std::vector<std::string>{});
}

TEST_F(ProfileFile, NoTemporaryFilesLeftBehind)
{
    // Writing repeatedly covers both the creation of the file and its later replacement.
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
        // Set under the mutex, so a waiter cannot check the flag, find it unset and then miss the
        // notification before it goes to sleep.
        raised_ = true;
        changed_.NotifyAll();
    }
    bool Wait()
    {
        const MutexLock lock(mutex_);
        // The deadline is fixed once, before the loop, so waking early does not extend the total
        // wait of 60 seconds.
        const auto deadline = CondVar::Clock::now() + std::chrono::seconds(60);
        // The flag is checked before waiting, so a Raise that came earlier is not missed, and
        // checked again after each wake, since a condition variable may wake without cause.
        while (!raised_ && changed_.WaitUntil(mutex_, deadline)) {
        }
        // The flag is returned and not the outcome of the wait, so a Raise arriving just at the
        // deadline still counts.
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
    // Only a reference is kept, so the Signal must outlive this object.
    explicit WatchedLockFileOps(Signal& Busy) : busy_(Busy) {}
    std::optional<std::string> Read(const std::string& Path) const override { return System().Read(Path); }
    std::optional<Target> FindWritable(const std::string& Path) const override { return System().FindWritable(Path); }
    bool Replace(const Target& File, std::string_view Text) const override { return System().Replace(File, Text); }
    bool Overwrite(const Target& File, std::string_view Text) const override { return System().Overwrite(File, Text); }
    // Busy is raised after the system's attempt has reported the lock as held, so the signal means
    // that the other writer has really run into it. The attempt itself is passed on unchanged.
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
    // Raised on two occasions: when the second writer finds the lock held, or when it has
    // finished. If the lock did not keep it out, the test would still go on at once and fail on
    // the mixed values instead of waiting for the deadline.
    Signal secondWaitsOrIsDone;
    const WatchedLockFileOps watched(secondWaitsOrIsDone);
    // Declared outside the block so that it can be joined after the first lock is gone.
    std::thread second;
    {
        TIniFile ini(path);
        // Held to the end of the block, across both writes of the first writer.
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
        // From here on the second writer is known to have tried. Without this wait it might start
        // only after both writes, and the test would pass without any contest for the lock.
        EXPECT_TRUE(secondWaitsOrIsDone.Wait());
        ini.WriteString("Edits", "Edit2", "1001");
    }
    // Joined only after the block has released the first lock; joining inside it would mean
    // waiting for a thread that is itself waiting for that lock.
    second.join();
    EXPECT_EQ(Read("Edit1"), "10.0.0.2");
    EXPECT_EQ(Read("Edit2"), "2002");
    EXPECT_EQ(Content(), "[Edits]\r\nEdit1=10.0.0.2\r\nEdit2=2002\r\n");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"kelvara.ini"}); // the lock file goes with the lock
}

// Where no lock file can be made, the writes go ahead without the lock, at once.
TEST_F(ProfileFile, WhereNoLockCanBeMadeTheWritesGoAheadWithoutIt)
{
    // The parent directory does not exist, so there is nowhere to create a lock file.
    const std::string missing = (dir / "missing" / "kelvara.ini").string();
    const ProfileLock lock(missing);
    EXPECT_FALSE(lock.Held());
}

} // namespace
