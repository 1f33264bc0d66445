// Tooltips: exactly the controls whose ShowHint is set show one, with their hint as its text,
// also after hints change while the window runs, before the mouse first comes to it or after.

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "WindowDriver.h"

namespace {

using Tooltips = std::map<std::string, std::string>; // control name -> text

const char* const kControlNames[] = {
    "Label1",  "Label2",  "Edit1",   "Edit2",    "Button1",  "GroupBox1", "Button2",    "Button3", "Button4",
    "Button5", "Button8", "Button9", "Button10", "Button11", "GroupBox2", "Label3",     "Label4",  "Edit3",
    "Edit4",   "Edit5",   "Edit6",   "Button6",  "Button7",  "Memo1",     "StatusBar1",
};

Tooltips Shown(const TForm1& Form)
{
    return WindowDriver::ToolTips(Form, std::vector<const char*>(std::begin(kControlNames), std::end(kControlNames)));
}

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
