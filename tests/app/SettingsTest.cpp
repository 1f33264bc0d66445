// The settings file ./kelvara.ini: address and port loaded at creation and saved at closing, and
// the preset access-point password that is only ever read.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "FormFixture.h"
#include "PlatformFacts.h"
#include "Profile.h"
#include "UnicodeFile.h"
#include "WindowDriver.h"

namespace {

// A settings file and the address and port boxes that go with it.
struct Row {
    const char* name;
    std::optional<std::string> file; // none: no file
    std::string address;
    std::string port;
};

using Settings = FormFixture;

// Windows refuses to remove a read-only file.
void RemoveSettingsFile()
{
    std::error_code ignored;
    std::filesystem::permissions("kelvara.ini", std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all("kelvara.ini");
}

TEST_F(Settings, AddressAndPortComeFromTheFileOrTheirDefaults)
{
    const Row kCases[] = {
        {"no file", std::nullopt, "192.168.4.1", "23"},
        {"both keys", "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n", "10.0.0.7", "2323"},
        {"section without Edit2", "[Edits]\r\nEdit1=10.0.0.7\r\n", "10.0.0.7", "23"},
        {"empty value is not a missing key", "[Edits]\r\nEdit1=\r\nEdit2=\r\n", "", ""},
        {"letters in the port", "[Edits]\r\nEdit2=abc\r\n", "192.168.4.1", "abc"},
        {"only another section", "[Other]\r\nEdit1=10.0.0.7\r\n", "192.168.4.1", "23"},
        {"value cut to 2047 bytes", "[Edits]\r\nEdit1=" + std::string(3000, 'a') + "\r\n", std::string(2047, 'a'),
         "23"},
        {"cut through a two-byte character", "[Edits]\r\nEdit1=" + std::string(2046, 'a') + "\xd0\x9f\r\n",
         std::string(2046, 'a') + "\xd0", "23"},
        {"legacy code page bytes", "[Edits]\r\nEdit1=Caf\xe9\r\nEdit2=\xff\xfe\x80\r\n", "Caf\xe9", "\xff\xfe\x80"},
        {"saved as Unicode by Notepad", UnicodeFile(u"[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n"), "10.0.0.7",
         "2323"},
        {"UTF-8 with its byte-order mark", "\xef\xbb\xbf[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n", "10.0.0.7",
         "2323"},
    };
    for (const Row& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("kelvara.ini");
        if (c.file) WriteSettings(*c.file);
        NewApplication();
        CreateForm();
        EXPECT_EQ(Form1->Edit1->Text(), c.address);
        EXPECT_EQ(Form1->Edit2->Text(), c.port);
        DestroyApplication();
    }
}

TEST_F(Settings, ClosingSavesTheBoxesAsTypedAndTheNextStartShowsThem)
{
    const Row kCases[] = {
        {"no file yet", std::nullopt, "10.1.2.3", "2323"},
        {"emptied address", "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=23\r\n", "", "23"},
        {"letters in the port", std::nullopt, "192.168.4.1", "abc"},
        {"blanks around", std::nullopt, "192.168.4.1", "23 "},
        {"other sections kept", "[Other]\r\nkey=value\r\n[Edits]\r\nEdit1=x\r\n[Last]\r\nz=1\r\n", "10.0.0.9", "24"},
    };
    for (const Row& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("kelvara.ini");
        if (c.file) WriteSettings(*c.file);
        NewApplication();
        CreateForm();
        Form1->Edit1->SetText(c.address);
        Form1->Edit2->SetText(c.port);
        Form1->Close();
        EXPECT_FALSE(Form1->Visible());
        DestroyApplication();

        EXPECT_EQ(GetPrivateProfileString("Edits", "Edit1", "?", 2048, "kelvara.ini"), c.address);
        EXPECT_EQ(GetPrivateProfileString("Edits", "Edit2", "?", 2048, "kelvara.ini"), c.port);
        EXPECT_NE(ReadSettings().find("[Edits]"), std::string::npos);
        if (c.file && c.file->find("[Other]") != std::string::npos) {
            EXPECT_EQ(GetPrivateProfileString("Other", "key", "?", 2048, "kelvara.ini"), "value");
            EXPECT_EQ(GetPrivateProfileString("Last", "z", "?", 2048, "kelvara.ini"), "1");
        }

        NewApplication();
        CreateForm();
        EXPECT_EQ(Form1->Edit1->Text(), c.address);
        EXPECT_EQ(Form1->Edit2->Text(), c.port);
        DestroyApplication();
    }
    EXPECT_TRUE(boxes.empty());
}

// What the boxes show of a value is not what gets written back: the value's own bytes are, when
// nobody edited it, also where they are no valid UTF-8.
TEST_F(Settings, AValueNobodyEditedIsWrittenBackByteForByte)
{
    struct Unedited {
        const char* name;
        std::string address;
        std::string port;
    };
    const Unedited kCases[] = {
        {"plain", "10.0.0.7", "2323"},
        {"legacy code page bytes", "Caf\xe9 \xc0\xff", "\x80"},
        {"cut through a two-byte character", std::string(2046, 'a') + "\xd0", "23"},
        {"UTF-8 of every length", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\xb6", "\xd0\x9f"},
        {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", "\xf4\x90\x80\x80"},
        {"the private-use block that stands for lone bytes", "\xee\xbe\x80\xee\xbf\xbf", "\xef\x80\x80"},
        {"a carriage return inside", "a\rb", "2\r3"},
    };
    for (const Unedited& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = "[Edits]\r\nEdit1=" + c.address + "\r\nEdit2=" + c.port + "\r\n";
        WriteSettings(file);
        NewApplication();
        CreateForm();
        EXPECT_EQ(Form1->Edit1->Text(), c.address);
        Form1->Close();
        DestroyApplication();
        EXPECT_EQ(ReadSettings(), file);
    }
    EXPECT_TRUE(boxes.empty());
}

// A file Notepad saved as "Unicode" (UTF-16) or as UTF-8 with a byte-order mark keeps its
// encoding and line ends: one new value changes one line, and nothing else.
TEST_F(Settings, AFileSavedAsUnicodeOrWithAByteOrderMarkKeepsItsEncoding)
{
    const struct {
        const char* name;
        std::string file;
        std::string saved; // after the address box is changed to 10.1.2.3
    } kCases[] = {
        {"Unicode", UnicodeFile(u"[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n"),
         UnicodeFile(u"[Edits]\r\nEdit1=10.1.2.3\r\nEdit2=2323\r\n")},
        {"Unicode, line feeds only", UnicodeFile(u"[Edits]\nEdit1=10.0.0.7\n"),
         UnicodeFile(u"[Edits]\nEdit1=10.1.2.3\nEdit2=23\n")},
        {"UTF-8 with its byte-order mark", "\xef\xbb\xbf[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n",
         "\xef\xbb\xbf[Edits]\r\nEdit1=10.1.2.3\r\nEdit2=2323\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.file);
        NewApplication();
        CreateForm();
        EXPECT_EQ(Form1->Edit1->Text(), "10.0.0.7");
        Form1->Edit1->SetText("10.1.2.3");
        Form1->Close();
        EXPECT_FALSE(Form1->Visible());
        DestroyApplication();
        EXPECT_EQ(ReadSettings(), c.saved);
    }
    EXPECT_TRUE(boxes.empty());
}

// A second close while the first one's write failure is up leaves the outcome to the first close:
// the handler does not run again and the window is not closed behind its back.
TEST_F(Settings, ACloseWhileTheWriteFailureIsUpLeavesTheWindowToTheFirstClose)
{
    WriteSettings("[Edits]\r\nEdit1=10.0.0.7\r\n");
    ::chmod("kelvara.ini", 0444);
    CreateForm();
    application->OnException = [this](const Exception& E) {
        boxes.push_back(TApplication::MessageText(E));
        if (boxes.size() == 1) Form1->Close();
    };
    WindowDriver::ClickCloseButton(*Form1);
    EXPECT_EQ(boxes, std::vector<std::string>{"Unable to write to ./kelvara.ini."});
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(WindowDriver::WindowShown(*Form1));

    ::chmod("kelvara.ini", 0644);
    Form1->Close();
    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Settings, AnUnwritableFileKeepsTheWindowOpenWithTheWriteFailure)
{
    const struct {
        const char* name;
        std::function<void()> make;
        bool onThisPlatform = true;
    } kCases[] = {
        {"read-only file",
         [] {
             WriteSettings("[Edits]\r\nEdit1=10.0.0.7\r\n");
             ::chmod("kelvara.ini", 0444);
         }},
        {"directory in its place", [] { std::filesystem::create_directory("kelvara.ini"); }},
        // Opening a FIFO with no writer for reading would wait for ever.
        {"FIFO in its place", [] { ASSERT_TRUE(MakeFifo("kelvara.ini")); }, FileSystemHasFifos()},
    };
    for (const auto& c : kCases) {
        if (!c.onThisPlatform) continue;
        SCOPED_TRACE(c.name);
        boxes.clear();
        RemoveSettingsFile();
        c.make();
        NewApplication();
        CreateForm();
        EXPECT_TRUE(boxes.empty());
        Form1->Close();
        EXPECT_EQ(boxes, std::vector<std::string>{"Unable to write to ./kelvara.ini."});
        EXPECT_TRUE(Form1->Visible());

        // Once the file can be written, the next close writes both keys and closes.
        RemoveSettingsFile();
        Form1->Edit2->SetText("2424");
        Form1->Close();
        EXPECT_FALSE(Form1->Visible());
        EXPECT_EQ(GetPrivateProfileString("Edits", "Edit2", "?", 2048, "kelvara.ini"), "2424");
        DestroyApplication();
    }
}

// A settings file that is a link, or a large one: read and written like any other.
TEST_F(Settings, ALinkedOrLargeFileIsReadAndWrittenLikeAnyOther)
{
    const std::string large = "[Other]\r\n;" + std::string(17 << 20, 'z') + "\r\n"; // beyond any limit of 16 MiB
    const struct {
        const char* name;
        std::string target; // the file that holds the values
        bool linked;
    } kCases[] = {
        {"a link to a file elsewhere", "shared/settings.ini", true},
        {"a file over 16 MiB", "kelvara.ini", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.linked && !UsersMayMakeSymbolicLinks()) continue;
        std::filesystem::remove_all("kelvara.ini");
        std::filesystem::create_directories("shared");
        const std::string rest = c.linked ? "" : large;
        std::ofstream(c.target, std::ios::binary) << "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2323\r\n" << rest;
        if (c.linked) std::filesystem::create_symlink(c.target, "kelvara.ini");
        NewApplication();
        CreateForm();
        EXPECT_EQ(Form1->Edit1->Text(), "10.0.0.7");
        EXPECT_EQ(Form1->Edit2->Text(), "2323");
        Form1->Edit2->SetText("2424");
        Form1->Close();
        EXPECT_FALSE(Form1->Visible());
        EXPECT_TRUE(boxes.empty());
        DestroyApplication();

        EXPECT_EQ(std::filesystem::is_symlink("kelvara.ini"), c.linked);
        EXPECT_TRUE(ReadSettings() == "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2424\r\n" + rest); // through the link
    }
}

struct Preset {
    const char* name;
    std::optional<std::string> stored; // the value under [AccessPoint] Password; none: no key
    std::string shown;
};

TEST_F(Settings, PresetAccessPointPasswordShowsOnlyWhenItIsTwelveDigitsAndIsNeverWritten)
{
    const Preset kCases[] = {
        {"twelve digits", "493817205566", "493817205566"},
        {"eleven digits", "49381720556", ""},
        {"thirteen digits", "4938172055661", ""},
        {"a letter", "49381720556a", ""},
        {"a sign", "+49381720556", ""},
        {"empty", "", ""},
        {"no key", std::nullopt, ""},
    };
    for (const Preset& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.stored ? "[AccessPoint]\r\nPassword=" + *c.stored + "\r\n" : "[AccessPoint]\r\n");
        NewApplication();
        CreateForm();
        EXPECT_EQ(Form1->Edit6->Text(), c.shown);
        EXPECT_FALSE(Form1->Edit6->Enabled());
        Form1->Close();
        DestroyApplication();
        EXPECT_EQ(GetPrivateProfileString("AccessPoint", "Password", "?", 2048, "kelvara.ini"), c.stored.value_or("?"));
    }
}

} // namespace
