// Our profile routines beside the system's own GetPrivateProfileStringA and
// WritePrivateProfileStringA, on the same files and values. Where they differ on purpose the
// case says so; every other case must agree byte for byte.

#include <gtest/gtest.h>

#include <windows.h>
#undef GetPrivateProfileString
#undef WritePrivateProfileString

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Profile.h"
#include "UnicodeFile.h"

namespace fs = std::filesystem;

namespace {

// Runs each profile routine and its Windows counterpart on files in a scratch directory. The
// helpers move raw bytes, so a difference in line ends or encoding is seen and not smoothed over.
class ProfileDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two runs at the same time apart. Tests within one process share the
        // name and run one after another, so the directory is emptied first, which also clears
        // what a broken-off run left behind.
        dir = fs::temp_directory_path() / ("kelvara-diff-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static void Write(const std::string& Path, const std::string& Content)
    {
        // Binary mode matters on Windows: in text mode each line feed would be written as CR LF,
        // so "\r\n" would become "\r\r\n" and the rows with line feeds only would lose their
        // point. The temporary stream closes at the end of the statement, before a profile routine
        // opens the file.
        std::ofstream(Path, std::ios::binary) << Content;
    }
    static std::string Content(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        // A file that cannot be opened gives an empty string, the same as an empty file.
        return s.str();
    }
    static std::string SystemRead(const char* Section, const char* Key, const std::string& Path)
    {
        char buffer[2048] = {};
        // The returned count leaves out the terminating zero, so it is the length of the value.
        // The default text and the size of 2048 must match those passed to our own routine below,
        // or the two would differ for no reason of the format.
        const DWORD n = GetPrivateProfileStringA(Section, Key, "<default>", buffer, sizeof buffer, Path.c_str());
        return std::string(buffer, n);
    }

    fs::path dir;
};

TEST_F(ProfileDifferential, ReadingTheSameFiles)
{
    // In this table differs is nullptr in each row, so reading must agree throughout. A row given
    // a reason would have to differ for Edit1 and for Edit2, because the check runs once per key.
    const struct {
        const char* name;
        std::string content;
        const char* differs; // why ours reads otherwise, or nullptr
    } cases[] = {
        {"plain", "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n", nullptr},
        {"line feeds only", "[Edits]\nEdit1=10.0.0.7\nEdit2=23\n", nullptr},
        {"without Edit2", "[Edits]\r\nEdit1=10.0.0.7\r\n", nullptr},
        {"empty value", "[Edits]\r\nEdit1=\r\nEdit2=23\r\n", nullptr},
        {"names in any case, blanks around", "[ edits ]\r\n  EDIT1 =  host  \r\n", nullptr},
        {"double-quoted value", "[Edits]\r\nEdit1=\"  spaced  \"\r\n", nullptr},
        {"single-quoted value", "[Edits]\r\nEdit1='x y'\r\n", nullptr},
        {"comment and other sections", "; note\r\n[Other]\r\nEdit1=no\r\n[Edits]\r\nEdit1=yes\r\n", nullptr},
        {"two sections of one name", "[Edits]\r\nEdit1=first\r\n[Edits]\r\nEdit2=9\r\n", nullptr},
        {"key without value", "[Edits]\r\nEdit1\r\nEdit2=5\r\n", nullptr},
        {"semicolon inside a value", "[Edits]\r\nEdit1=a;b\r\n", nullptr},
        {"blanks inside the brackets", "[ Edits]\r\nEdit1=x\r\n", nullptr},
        {"tab before the key", "[Edits]\r\n\tEdit1=x\r\n", nullptr},
        {"saved as Unicode", UnicodeFile(u"[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n"), nullptr},
        {"saved as Unicode, line feeds only", UnicodeFile(u"[Edits]\nEdit1=10.0.0.7\nEdit2=23\n"), nullptr},
        {"Unicode beyond the code page", UnicodeFile(u"[Edits]\r\nEdit1=Caf\u00e9 \u0414\u043e\u043c \U0001F4F6\r\n"),
         nullptr},
        // Windows' own routines take the mark for part of the first line and miss the section;
        // ours skip it, as wine's do.
        {"UTF-8 with its byte-order mark", "\xef\xbb\xbf[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n", nullptr},
        {"no file", "", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        // a file of its own per case: the system keeps the last profile file it read cached
        const std::string file = (dir / ("read" + std::to_string(++n) + ".ini")).string();
        // The row is picked out by its name, because writing its empty content would create an
        // empty file instead of leaving none. Both routines must then return the default.
        if (std::string(c.name) != "no file") Write(file, c.content);
        // Both keys are read from each file, so a row holding one of them also tests the default
        // for the other. In the row with two sections of one name, Edit2 stands only in the second
        // section.
        for (const char* key : {"Edit1", "Edit2"}) {
            const std::string mine = GetPrivateProfileString("Edits", key, "<default>", 2048, file);
            const std::string theirs = SystemRead("Edits", key, file);
            // The reason in a row is part of the test: a marked difference that disappears fails
            // too, so the note cannot go stale unnoticed.
            if (c.differs == nullptr)
                EXPECT_EQ(mine, theirs) << c.name << ", " << key;
            else
                EXPECT_NE(mine, theirs) << c.name << ", " << key << ": " << c.differs;
        }
    }
}

TEST_F(ProfileDifferential, WritingTheSameValues)
{
    // The rows with a reason show where our format departs. "  padded  " is written inside double
    // quotes, and "a\r\nEdit2=6666" is cut to "a", so that the rest does not become a line of its
    // own.
    const struct {
        const char* name;
        std::string start;
        std::string value;
        const char* differs;
    } cases[] = {
        {"new file", "", "192.168.4.1", nullptr},
        {"replace a key", "[Edits]\r\nEdit1=old\r\nEdit2=23\r\n", "new", nullptr},
        {"add to the section", "[Edits]\r\nEdit2=23\r\n[Last]\r\nA=b\r\n", "x", nullptr},
        {"new section after others", "[Other]\r\nK=1\r\n", "x", nullptr},
        {"empty value", "[Edits]\r\nEdit1=old\r\n", "", nullptr},
        {"blanks at the ends", "", "  padded  ", "ours quotes the value so that reading it back keeps the blanks"},
        {"quotes around the value", "", "\"q\"", "ours quotes the value so that reading it back keeps the quotes"},
        {"line break in the value", "", "a\r\nEdit2=6666", "ours cuts the value at its first line break"},
        {"Unicode file", UnicodeFile(u"[Edits]\r\nEdit1=old\r\nEdit2=23\r\n"), "new", nullptr},
        {"Unicode file, new section", UnicodeFile(u"[Other]\r\nK=1\r\n"), "x", nullptr},
        {"Unicode file, a value beyond ASCII", UnicodeFile(u"[Edits]\r\nEdit1=old\r\n"), "Caf\xe9 \x80", nullptr},
        {"Unicode file, line feeds only", UnicodeFile(u"[Edits]\nEdit1=old\nEdit2=23\n"), "new",
         "ours keeps the file's line ends; the system's end every line it writes with CR LF"},
        // Windows' own routines miss the section behind the mark; ours keep the mark and write
        // into that section, as wine's do.
        {"UTF-8 with its byte-order mark", "\xef\xbb\xbf[Edits]\r\nEdit1=old\r\nEdit2=23\r\n", "new", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        // Each side gets its own file with the same starting bytes, so neither write can affect
        // the other.
        const std::string ours = (dir / ("ours" + std::to_string(n) + ".ini")).string();
        const std::string system = (dir / ("system" + std::to_string(n) + ".ini")).string();
        // An empty start means no file at all, so both routines have to create it along with the
        // section.
        if (!c.start.empty()) {
            Write(ours, c.start);
            Write(system, c.start);
        }
        // Asserted, since comparing files after a failed write would say nothing about the format;
        // the remaining rows are then skipped.
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", c.value, ours)) << c.name;
        ASSERT_TRUE(WritePrivateProfileStringA("Edits", "Edit1", c.value.c_str(), system.c_str())) << c.name;
        // Whole files are compared, not just the value, so changes to other sections, blank lines
        // or line ends count as well.
        if (c.differs == nullptr)
            EXPECT_EQ(Content(ours), Content(system)) << c.name;
        else
            EXPECT_NE(Content(ours), Content(system)) << c.name << ": " << c.differs;
    }
}

} // namespace
