// The profile routines and TIniFile on real files in a scratch directory.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Profile.h"
#include "TIniFile.h"

namespace fs = std::filesystem;

namespace {

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kelvara-profile-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "kelvara.ini").string();
    }
    void TearDown() override
    {
        ::chmod(path.c_str(), 0644);
        fs::remove_all(dir);
    }
    void Write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
    std::string Content() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Read(const char* key, const char* def = "<default>")
    {
        return GetPrivateProfileString("Edits", key, def, 2048, path);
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
    };
    for (const auto& c : cases) {
        fs::remove(path);
        if (std::string(c.name) != "no file") Write(c.content);
        EXPECT_EQ(Read("Edit1"), c.edit1) << c.name;
        EXPECT_EQ(Read("Edit2"), c.edit2) << c.name;
    }
}

TEST_F(ProfileFile, LongValuesComeBackCutTo2047Bytes)
{
    const std::string value(5000, 'v');
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", value, path));
    EXPECT_EQ(Read("Edit1"), value.substr(0, 2047));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Edits", "Edit1", "x").size(), 2047u);
}

TEST_F(ProfileFile, HugeFileReadsAsMissing)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Edits]\nEdit1=big\n";
        const std::string filler(1 << 20, 'z');
        for (int i = 0; i < 20; ++i) out << filler;
    }
    EXPECT_EQ(Read("Edit1"), "<default>");
}

TEST_F(ProfileFile, WritingKeepsEverythingElse)
{
    Write("; settings\r\n[Other]\r\nKey=1\r\n\r\n[Edits]\r\nEdit2=23\r\nExtra=keep\r\n[Last]\r\nA=b");
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "192.168.4.1", path));
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "2323", path));
    EXPECT_EQ(Content(), "; settings\r\n[Other]\r\nKey=1\r\n\r\n[Edits]\r\nEdit2=2323\r\nExtra=keep\r\n"
                         "Edit1=192.168.4.1\r\n[Last]\r\nA=b");
}

TEST_F(ProfileFile, NewFileHasTheSectionAndBothKeys)
{
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "192.168.4.1", path));
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit2", "23", path));
    EXPECT_EQ(Content(), "[Edits]\r\nEdit1=192.168.4.1\r\nEdit2=23\r\n");
}

// What is written reads back unchanged; a line break cannot smuggle in another key.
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
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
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
}

TEST_F(ProfileFile, NoTemporaryFilesLeftBehind)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", std::to_string(i), path));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(ProfileFile, FileModeIsKept)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have a read-only attribute, no mode bits to keep";
#endif
    Write("[Edits]\n");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", "x", path));
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
