// The terminal area's window gives its lines as its window text, as a multi-line edit control
// does: what screen readers and programs outside read.

// Our names of the virtual keys come before the system's.
#include "TerminalWindow.h"
#include "TLineStore.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

class TerminalWindowText : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        terminal = TerminalWindow::Create(parent);
        TerminalWindow::Of(terminal).Lines = &lines;
    }
    void TearDown() override
    {
        if (parent) DestroyWindow(parent);
    }

    std::string Text(int BufferSize) const
    {
        std::string text(size_t(BufferSize), '#');
        const int copied = GetWindowTextA(terminal, text.data(), BufferSize);
        if (BufferSize > 0) {
            EXPECT_EQ(text[size_t(copied)], '\0') << "no terminating zero after the text";
        }
        text.resize(size_t(copied));
        return text;
    }

    TLineStore lines;
    HWND parent = nullptr;
    HWND terminal = nullptr;
};

TEST_F(TerminalWindowText, IsTheLinesJoinedByCarriageReturnLineFeed)
{
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"nil"}, "nil"},
        {{"", ""}, "\r\n"},
        // A block of several lines from the module is one line with its carriage returns kept.
        {{"=wifi.sta.getip()", "nil\r>", "", "\xe9t\xe9"}, "=wifi.sta.getip()\r\nnil\r>\r\n\r\n\xe9t\xe9"},
    };
    for (const Case& c : cases) {
        TLineStore store;
        for (const std::string& line : c.lines) store.Add(line);
        TerminalWindow::Of(terminal).Lines = &store;
        EXPECT_EQ(GetWindowTextLengthA(terminal), int(c.text.size())) << c.text;
        EXPECT_EQ(Text(int(c.text.size()) + 1), c.text);
        TerminalWindow::Of(terminal).Lines = &lines;
    }
}

TEST_F(TerminalWindowText, IsCutToTheBuffer)
{
    lines.Add("first");
    lines.Add("second");
    EXPECT_EQ(Text(1), "");
    EXPECT_EQ(Text(6), "first");
    EXPECT_EQ(Text(7), "first\r");
    EXPECT_EQ(Text(100), "first\r\nsecond");
}

TEST_F(TerminalWindowText, IsEmptyOnceTheLinesHaveGone)
{
    lines.Add("kept by the memo");
    TerminalWindow::Of(terminal).Lines = nullptr;
    EXPECT_EQ(GetWindowTextLengthA(terminal), 0);
    EXPECT_EQ(Text(10), "");
}

} // namespace
