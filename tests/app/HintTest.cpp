// Tooltips: exactly the controls whose ShowHint is set show one, with their hint as its text,
// also after hints change while the window runs, before the mouse first comes to it or after.

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "WindowDriver.h"

#ifdef _WIN32
#include <windows.h>

#include <commctrl.h>

#include "win32/OwnedTooltips.h"
#else
#include <QWidget>
#endif

namespace {

using Tooltips = std::map<std::string, std::string>; // control name -> text

const char* const kControlNames[] = {
    "Label1",  "Label2",  "Edit1",   "Edit2",    "Button1",  "GroupBox1", "Button2",    "Button3", "Button4",
    "Button5", "Button8", "Button9", "Button10", "Button11", "GroupBox2", "Label3",     "Label4",  "Edit3",
    "Edit4",   "Edit5",   "Edit6",   "Button6",  "Button7",  "Memo1",     "StatusBar1",
};

#ifdef _WIN32

Tooltips Shown(TForm1& Form)
{
    std::map<HWND, std::string> names;
    for (const char* name : kControlNames) names[dynamic_cast<TControl*>(Form.FindComponent(name))->Handle()] = name;
    Tooltips shown;
    const std::vector<HWND> windows = OwnedTooltips(Form.Handle(), false);
    EXPECT_LE(windows.size(), 1u) << "one tooltip window for the whole form";
    for (HWND tooltip : windows) {
        const auto count = int(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[1024] = {};
            TTTOOLINFOA tool{};
            tool.cbSize = TTTOOLINFOA_V2_SIZE;
            tool.lpszText = text;
            EXPECT_TRUE(SendMessageA(tooltip, TTM_ENUMTOOLSA, WPARAM(i), reinterpret_cast<LPARAM>(&tool)));
            EXPECT_TRUE(tool.uFlags & TTF_IDISHWND);
            SendMessageA(tooltip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
            const auto name = names.find(reinterpret_cast<HWND>(tool.uId));
            EXPECT_NE(name, names.end()) << "a tool that is none of the controls";
            if (name == names.end()) continue;
            EXPECT_EQ(shown.count(name->second), 0u) << name->second << " twice";
            shown[name->second] = text;
        }
    }
    return shown;
}

#else

Tooltips Shown(TForm1& Form)
{
    Tooltips shown;
    for (const char* name : kControlNames) {
        const QString tip = dynamic_cast<TControl*>(Form.FindComponent(name))->Handle()->toolTip();
        if (!tip.isEmpty()) shown[name] = tip.toStdString();
    }
    return shown;
}

#endif

struct HintStep {
    const char* control; // nullptr: the window as loaded
    const char* hint;
    bool show;
    Tooltips expected;
};

class Hints : public FormFixture {};

TEST_F(Hints, ExactlyTheControlsWithShowHintHaveATooltip)
{
    const HintStep steps[] = {
        {nullptr, "", false, {{"Edit1", "192.168.4.1"}}},
        {"Edit2", "the port", true, {{"Edit1", "192.168.4.1"}, {"Edit2", "the port"}}},
        {"Edit1", "192.168.4.1", false, {{"Edit2", "the port"}}},
        {"Button1", "", true, {{"Edit2", "the port"}}},
        {"Edit2", "another text", true, {{"Edit2", "another text"}}},
        {"GroupBox2", "Setting", true, {{"Edit2", "another text"}, {"GroupBox2", "Setting"}}},
        {"Button6", "SET STA", true, {{"Button6", "SET STA"}, {"Edit2", "another text"}, {"GroupBox2", "Setting"}}},
        {"Edit2", "", false, {{"Button6", "SET STA"}, {"GroupBox2", "Setting"}}},
    };
    // The mouse comes at once, as when the window opens under it, or only once every hint has
    // changed; it rests on a control without a tip of its own.
    for (const bool mouseFirst : {true, false}) {
        SCOPED_TRACE(mouseFirst ? "mouse first" : "mouse last");
        NewApplication();
        TForm1& form = CreateForm();
        if (mouseFirst) WindowDriver::RestMouseOn(form.Button1);
        for (const HintStep& step : steps) {
            SCOPED_TRACE(step.control ? std::string(step.control) + " " + step.hint : std::string("as loaded"));
            if (step.control != nullptr) {
                auto* control = dynamic_cast<TControl*>(form.FindComponent(step.control));
                control->SetHint(step.hint, step.show);
                EXPECT_EQ(control->Hint(), step.hint);
                EXPECT_EQ(control->ShowHint(), step.show);
            }
            if (mouseFirst) {
                EXPECT_EQ(Shown(form), step.expected);
            }
        }
        if (!mouseFirst) {
            WindowDriver::RestMouseOn(form.Button1);
            EXPECT_EQ(Shown(form), steps[std::size(steps) - 1].expected);
        }
    }
}

} // namespace
