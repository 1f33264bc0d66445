// A Unicode settings file here: texts cross as UTF-8, the program's 8-bit text (the literals
// below are UTF-8).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Profile.h"
#include "UnicodeFile.h"

namespace fs = std::filesystem;

namespace {

TEST(ProfileCodePage, AUnicodeFileTakesAndGivesUtf8)
{
    const fs::path dir = fs::temp_directory_path() / ("kelvara-codepage-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "kelvara.ini").string();
    const struct {
        const char* name;
        std::string value;
        std::u16string stored;
        std::string readBack;
    } cases[] = {
        {"letters beyond ASCII", "\u0141\u00f3d\u017a \u0414\u043e\u043c", u"\u0141\u00f3d\u017a \u0414\u043e\u043c",
         "\u0141\u00f3d\u017a \u0414\u043e\u043c"},
        {"beyond the first plane", "\U0001F4F6", u"\U0001F4F6", "\U0001F4F6"},
        // UTF-16 holds characters, not bytes: a byte that is no UTF-8 is the character of its value.
        {"a byte that is no UTF-8", "caf\xe9", u"caf\u00e9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << UnicodeFile(u"[Edits]\r\n");
        ASSERT_TRUE(WritePrivateProfileString("Edits", "Edit1", c.value, path));
        std::stringstream content;
        content << std::ifstream(path, std::ios::binary).rdbuf();
        EXPECT_EQ(content.str(), UnicodeFile(u"[Edits]\r\nEdit1=" + c.stored + u"\r\n"));
        EXPECT_EQ(GetPrivateProfileString("Edits", "Edit1", "?", 2048, path), c.readBack);
    }
    fs::remove_all(dir);
}

} // namespace
