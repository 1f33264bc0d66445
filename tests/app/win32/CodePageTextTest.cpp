// The boxes hold Unicode text; what goes out is in the system's code page. Text that the code page
// holds goes out as its bytes; text that it cannot hold is refused before anything goes out, the
// box naming the box the text is in.

// before windows.h, whose macros would clash with the form's names
#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "WindowDriver.h"

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A station name in Polish and Russian: no 8-bit code page holds both.
const std::u16string kForeign = u"\u0141\u00f3d\u017a \u0414\u043e\u043c";
// One that the usual 8-bit code pages hold.
const std::u16string kLatin = u"Caf\u00e9";

std::string Refused(const char* Box)
{
    return std::string("The system's code page cannot represent the text in ") + Box + ".";
}

// Text pasted into the box (disabled boxes included).
void Paste(const TEdit* Box, const std::u16string& Text)
{
    SetWindowTextW(Box->Handle(), reinterpret_cast<const wchar_t*>(Text.c_str()));
}

class CodePageText : public FormFixture {
protected:
    void SetUp() override
    {
        if (WindowDriver::SystemBytes(kForeign)) GTEST_SKIP() << "the system's code page holds every character";
        CreateForm();
    }

    void Open(FakeModule& Module)
    {
        PressOpen(std::to_string(Module.Port()));
        ASSERT_TRUE(Module.WaitForClient());
    }
};

struct Command {
    const char* name;
    TButton* TForm1::*button;
    // Typed into the first box, typed into the second.
    TEdit* TForm1::*first;
    std::u16string firstText;
    TEdit* TForm1::*second;
    std::u16string secondText;
    std::vector<std::string> shown;
    // What goes out, once a box is refused nothing.
    std::string sent;
};

TEST_F(CodePageText, ACommandSendsWhatTheCodePageHoldsAndRefusesTheRest)
{
    const std::string name = WindowDriver::SystemBytes(kLatin).value_or("?");
    const std::string password = WindowDriver::SystemBytes(u"s\u00e9cret").value_or("?");
    const Command kCases[] = {
        {"SET STA, station name outside the code page",
         &TForm1::Button6,
         &TForm1::Edit3,
         kForeign,
         &TForm1::Edit4,
         u"secret",
         {Refused("NAME STA")},
         ""},
        {"SET STA, password outside the code page",
         &TForm1::Button6,
         &TForm1::Edit3,
         u"HomeNet",
         &TForm1::Edit4,
         kForeign,
         {Refused("PASSWORD STA")},
         ""},
        {"SET AP, name outside the code page",
         &TForm1::Button7,
         &TForm1::Edit5,
         kForeign,
         &TForm1::Edit6,
         u"123456789012",
         {Refused("NAME AP")},
         ""},
        {"SET AP, password outside the code page",
         &TForm1::Button7,
         &TForm1::Edit5,
         u"AP",
         &TForm1::Edit6,
         kForeign,
         {Refused("PASSWORD AP")},
         ""},
        {"SET STA, text the code page holds",
         &TForm1::Button6,
         &TForm1::Edit3,
         kLatin,
         &TForm1::Edit4,
         u"s\u00e9cret",
         {},
         "wifi.setmode(wifi.STATIONAP)wifi.sta.config(\"" + name + "\",\"" + password + "\")"},
    };
    FakeModule module;
    ASSERT_NO_FATAL_FAILURE(Open(module));
    for (const Command& c : kCases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        for (const auto& [box, text] : {std::pair{c.first, c.firstText}, std::pair{c.second, c.secondText}}) {
            TEdit* edit = Form1->*box;
            edit->SetText("");
            // typed where the box takes typing; the access-point boxes are disabled
            if (edit->Enabled())
                WindowDriver::Type(edit, text);
            else
                Paste(edit, text);
        }
        WindowDriver::Click(Form1->*c.button);
        EXPECT_EQ(boxes, c.shown);
        if (!c.sent.empty()) ASSERT_TRUE(module.WaitReceived(c.sent.size()));
        ProcessEventsFor(100ms);
        EXPECT_EQ(module.Take(), c.sent);
    }
}

TEST_F(CodePageText, OpenRefusesAnAddressOrPortOutsideTheCodePageWithoutConnecting)
{
    struct Row {
        TEdit* TForm1::*box;
        std::string shown;
    };
    const Row kCases[] = {{&TForm1::Edit1, Refused("IP")}, {&TForm1::Edit2, Refused("PORT")}};
    FakeModule module;
    for (const Row& c : kCases) {
        SCOPED_TRACE(c.shown);
        boxes.clear();
        Form1->Edit1->SetText("127.0.0.1");
        Form1->Edit2->SetText(std::to_string(module.Port()));
        WindowDriver::Type(Form1->*c.box, kForeign);
        WindowDriver::Click(Form1->Button1);
        EXPECT_EQ(boxes, std::vector<std::string>{c.shown});
        EXPECT_EQ(Status(), "Disconnect");
        EXPECT_FALSE(Form1->IdTelnet1->IsOpen());
    }
    EXPECT_FALSE(module.WaitForClient(1, 200ms)) << "a connection was tried";
}

// The settings file keeps the address and port the way they were; the window stays open to have
// the box mended.
TEST_F(CodePageText, ClosingRefusesAnAddressOutsideTheCodePageAndLeavesTheFile)
{
    const std::string kOriginal = "[Edits]\r\nEdit1=10.0.0.7\r\nEdit2=2398\r\n";
    WriteSettings(kOriginal);
    Form1->Edit2->SetText("23");
    Paste(Form1->Edit1, kForeign);
    Form1->Close();
    EXPECT_EQ(boxes, std::vector<std::string>{Refused("IP")});
    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(ReadSettings(), kOriginal);

    boxes.clear();
    Paste(Form1->Edit1, kLatin);
    Form1->Close();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadSettings(),
              "[Edits]\r\nEdit1=" + WindowDriver::SystemBytes(kLatin).value_or("?") + "\r\nEdit2=23\r\n");
}

} // namespace
