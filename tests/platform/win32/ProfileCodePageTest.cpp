// A Unicode settings file here: texts cross in the ANSI code page, as with the system's routines.

#include <gtest/gtest.h>

#include <windows.h>
#undef GetPrivateProfileString
#undef WritePrivateProfileString

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Profile.h"
#include "UnicodeFile.h"

namespace fs = std::filesystem;

namespace {

TEST(ProfileCodePage, AUnicodeFileTakesAndGivesTheAnsiCodePage)
{
    // The byte 0x80 is the euro sign only in some code pages, so the expected UTF-16 holds for
    // 1252 alone.
    if (GetACP() != 1252) GTEST_SKIP() << "the bytes below are chosen for the Western code page";
    const fs::path dir = fs::temp_directory_path() / ("kelvara-codepage-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    const std::string path = (dir / "kelvara.ini").string();
    const struct {
        const char* name;
        std::string value;
        std::u16string stored;
    } cases[] = {
        {"letters of the code page", "Caf\xe9 \xc0", u"Caf\u00e9 \u00c0"},
        {"the euro sign at 0x80", "\x80", u"\u20ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new Unicode file holding just the section, so the check below
        // can compare the whole content. The temporary stream closes at the end of the statement,
        // before the write opens the file.
        std::ofstream(path, std::ios::binary) << UnicodeFile(u"[Edits]\r\n");
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", c.value, path));
        std::stringstream content;
        content << std::ifstream(path, std::ios::binary).rdbuf();
        // Byte 0x80 must be stored as U+20AC; merely widening it would give U+0080. Reading the
        // key then has to return the single byte 0x80.
        EXPECT_EQ(content.str(), UnicodeFile(u"[Edits]\r\nEdit1=" + c.stored + u"\r\n"));
        EXPECT_EQ(GetPrivateProfileString("Edits", "Edit1", "?", 2048, path), c.value);
    }
    fs::remove_all(dir);
}

} // namespace
