// The window as it comes up: every control where the form description puts it, in the state the
// create handler leaves it, with the focus on OPEN.

#include <algorithm>

#include "FormFixture.h"
#include "TLabel.h"
#include "WindowDriver.h"

namespace {

// One row of the expected state, which EveryControlHasItsPlaceCaptionAndState looks up by name in
// the form. The visible and enabled fields stand for the control's own flags, so a control that
// its parent clips away still counts as visible here.
struct ControlState {
    const char* name;
    const char* parent; // nullptr: the window
    // Left and top count from the parent's corner. For labels the width and height are not
    // compared; the test measures the caption instead.
    int left, top, width, height;
    // nullptr skips the comparison, as for Memo1 and StatusBar1, which CaptionOf has no branch
    // for. An empty string is still compared, so Edit3 must start out empty.
    const char* caption; // caption of labels, buttons and group boxes; text of edit boxes
    bool visible;
    bool enabled;
};

// The rows agree with the other tests in this suite: the status bar ends at 319 + 21 = 340, the
// client height, and GroupBox2 is 57 high, so its children at top 60 and 80 lie below its edge.
// Moving a control means checking those tests too.
const ControlState kStartup[] = {
    {"Label1", nullptr, 112, 12, 19, 16, "IP:", true, true},
    {"Label2", nullptr, 300, 12, 47, 16, "PORT:", true, true},
    {"Edit1", nullptr, 136, 8, 145, 21, "192.168.4.1", true, true},
    {"Edit2", nullptr, 352, 8, 53, 21, "23", true, true},
    {"Button1", nullptr, 472, 8, 105, 21, "OPEN", true, true},
    {"GroupBox1", nullptr, 4, 32, 637, 45, "Command", true, true},
    {"Button2", "GroupBox1", 16, 16, 89, 21, "GetIP", true, true},
    {"Button3", "GroupBox1", 16, 44, 89, 21, "Heap", false, true},
    {"Button4", "GroupBox1", 116, 16, 89, 21, "FileList", false, true},
    {"Button5", "GroupBox1", 116, 44, 89, 21, "ListIP", false, true},
    {"Button8", "GroupBox1", 216, 16, 89, 21, "Restart", false, true},
    {"Button9", "GroupBox1", 216, 44, 89, 21, "Format", false, true},
    {"Button10", "GroupBox1", 316, 16, 81, 21, "ChipID", false, true},
    {"Button11", "GroupBox1", 316, 44, 81, 21, "FlashID", false, true},
    {"GroupBox2", nullptr, 4, 116, 637, 57, "Setting", true, true},
    {"Label3", "GroupBox2", 52, 8, 292, 13, "NAME  STA                                                 PASSWORD STA",
     true, true},
    {"Label4", "GroupBox2", 52, 60, 287, 13, "NAME AP                                                    PASSWORD  AP",
     true, true},
    {"Edit3", "GroupBox2", 52, 24, 189, 21, "", true, true},
    {"Edit4", "GroupBox2", 252, 24, 181, 21, "", true, true},
    {"Edit5", "GroupBox2", 52, 80, 189, 21, "", true, false},
    {"Edit6", "GroupBox2", 252, 80, 181, 21, "", true, false},
    {"Button6", "GroupBox2", 464, 24, 105, 21, "SET STA", true, true},
    {"Button7", "GroupBox2", 464, 80, 105, 21, "SET AP", false, true},
    {"Memo1", nullptr, 4, 180, 641, 137, nullptr, true, false},
    {"StatusBar1", nullptr, 0, 319, 648, 21, nullptr, true, true},
};

// Tries the four types that carry text in the table. Another type gives an empty string, which
// would look like a control with no caption.
std::string CaptionOf(TComponent* Component)
{
    if (auto* label = dynamic_cast<TLabel*>(Component)) return label->Caption();
    if (auto* button = dynamic_cast<TButton*>(Component)) return button->Caption();
    if (auto* box = dynamic_cast<TGroupBox*>(Component)) return box->Caption();
    if (auto* edit = dynamic_cast<TEdit*>(Component)) return edit->Text();
    return {};
}

using Startup = FormFixture;

TEST_F(Startup, EveryControlHasItsPlaceCaptionAndState)
{
    TForm1& form = CreateForm();
    for (const ControlState& expected : kStartup) {
        SCOPED_TRACE(expected.name);
        // The cast gives null both for a missing component and for one that is not a control. The
        // assertion then ends the whole test, since the lines below dereference the pointer; later
        // rows go unchecked.
        auto* control = dynamic_cast<TControl*>(form.FindComponent(expected.name));
        ASSERT_NE(control, nullptr);
        const TControl* parent = expected.parent != nullptr
                                     ? dynamic_cast<TControl*>(form.FindComponent(expected.parent))
                                     : static_cast<TControl*>(&form);
        EXPECT_EQ(control->Parent(), parent);
        EXPECT_EQ(control->Left(), expected.left);
        EXPECT_EQ(control->Top(), expected.top);
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            // A label fits its caption in whatever face stands in for the designed one.
            const Extent caption = WindowDriver::TextExtent(label);
            // A lower bound only: a label wider or higher than its caption passes.
            EXPECT_GE(label->Width(), caption.Width);
            EXPECT_GE(label->Height(), caption.Height);
        } else {
            EXPECT_EQ(control->Width(), expected.width);
            EXPECT_EQ(control->Height(), expected.height);
        }
        if (expected.caption != nullptr) {
            EXPECT_EQ(CaptionOf(control), expected.caption);
        }
        EXPECT_EQ(control->Visible(), expected.visible);
        EXPECT_EQ(control->Enabled(), expected.enabled);
    }
}

TEST_F(Startup, WindowIsFixedSizeWithoutMaximiseAtItsPlace)
{
    TForm1& form = CreateForm();
    EXPECT_EQ(form.Caption(), "Conf WIFI  for Torvane  V1.1   support@kelvara.example    07.04.2015");
    // The same 648 by 340 that the status bar row spans: full width, and bottom edge at 319 + 21.
    EXPECT_EQ(form.ClientWidth(), 648);
    EXPECT_EQ(form.ClientHeight(), 340);
    EXPECT_EQ(form.Left(), 334);
    EXPECT_EQ(form.Top(), 95);
    EXPECT_FALSE(form.Resizable());
    EXPECT_FALSE(form.CanMaximize());
    // From here on the platform's window is asked, not the form's properties, so a property that
    // was set but not passed on fails here.
    EXPECT_EQ(WindowDriver::WindowTitle(form), form.Caption());
    const TitleBarSeen titleBar = WindowDriver::TitleBar(form);
    EXPECT_TRUE(titleBar.SystemMenu);
    EXPECT_TRUE(titleBar.Minimize);
    EXPECT_FALSE(titleBar.Maximize);
    EXPECT_TRUE(WindowDriver::WindowShown(form));
}

TEST_F(Startup, StatusDisconnectAndTerminalWithOneEmptyLine)
{
    CreateForm();
    EXPECT_EQ(Status(), "Disconnect");
    // One empty line is a list with one empty string, which differs from a list with no lines.
    EXPECT_EQ(Lines(), std::vector<std::string>{""});
    // The count is checked twice, in the component and in the native bar, because the two are kept
    // separately.
    EXPECT_EQ(Form1->StatusBar1->Panels().Count(), 1);
    EXPECT_EQ(WindowDriver::StatusPanelCount(Form1->StatusBar1), 1);
    EXPECT_EQ(Form1->StatusBar1->Panels().Items(0).Width(), 50);
}

TEST_F(Startup, FocusStartsOnOpenAndTabsThroughTheShownControls)
{
    TForm1& form = CreateForm();
    EXPECT_EQ(form.ActiveControl(), form.Button1);

    // The terminal area comes first in tab order but is disabled; the access-point row is
    // disabled or hidden.
    const std::vector<TControl*> cycle = {form.Button1, form.Edit1, form.Edit2,  form.Button2,
                                          form.Edit3,   form.Edit4, form.Button6};
    // The modulo closes the ring of seven: for i = 6 the control after Button6 must be Button1,
    // and the one before Button1 must be Button6.
    for (size_t i = 0; i < cycle.size(); ++i) {
        SCOPED_TRACE(cycle[i]->Name());
        EXPECT_EQ(form.FindNextControl(cycle[i], true), cycle[(i + 1) % cycle.size()]);
        EXPECT_EQ(form.FindNextControl(cycle[(i + 1) % cycle.size()], false), cycle[i]);
    }

    // The same cycle with the keyboard: Tab forward from OPEN, then Shift+Tab back.
    for (size_t i = 1; i <= cycle.size(); ++i) {
        WindowDriver::PressTab(form, true);
        // Starts from the focus on OPEN checked above. The seventh Tab gives 7 % 7 = 0, so the
        // focus must be back on OPEN, where the backward loop begins.
        EXPECT_EQ(form.ActiveControl(), cycle[i % cycle.size()]) << "Tab number " << i;
    }
    // The decrement follows the comparison, so i runs from 6 down to 0: the first Shift+Tab leaves
    // OPEN for Button6 and the last one returns to OPEN.
    for (size_t i = cycle.size(); i-- > 0;) {
        WindowDriver::PressTab(form, false);
        EXPECT_EQ(form.ActiveControl(), cycle[i]) << "Shift+Tab to " << cycle[i]->Name();
    }
}

// The commands hidden at start are there to be shown: shown on the shown window, in any order,
// each comes with its caption and takes its place in the Tab cycle.
TEST_F(Startup, HiddenCommandsShownLaterHaveTheirCaptionsAndPlacesInTheTabCycle)
{
    TForm1& form = CreateForm();
    // Button11 is shown before Button3, against their tab order, so a cycle built in the order of
    // showing would fail below.
    form.Button11->SetVisible(true);
    form.Button3->SetVisible(true);
    for (TButton* button : {form.Button3, form.Button11}) {
        SCOPED_TRACE(button->Name());
        EXPECT_TRUE(button->Visible());
        EXPECT_TRUE(button->CanFocus());
    }
    EXPECT_EQ(form.Button3->Caption(), "Heap");
    EXPECT_EQ(form.Button11->Caption(), "FlashID");

    // A stretch of the cycle, not a ring, hence no modulo. Button3 leads straight to Button11
    // because the hidden commands between them are passed over.
    const std::vector<TControl*> run = {form.Button2, form.Button3, form.Button11, form.Edit3};
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        EXPECT_EQ(form.FindNextControl(run[i], true), run[i + 1]);
        EXPECT_EQ(form.FindNextControl(run[i + 1], false), run[i]);
    }
    // CreateForm leaves the focus on OPEN, so it has to be moved to the start of the stretch
    // first.
    form.Button2->SetFocus();
    for (size_t i = 1; i < run.size(); ++i) {
        WindowDriver::PressTab(form, true);
        EXPECT_EQ(form.ActiveControl(), run[i]) << "Tab number " << i;
    }
    // The focus is now on run[3], so the first Shift+Tab must reach run[2]; i takes the values 2,
    // 1 and 0.
    for (size_t i = run.size() - 1; i-- > 0;) {
        WindowDriver::PressTab(form, false);
        EXPECT_EQ(form.ActiveControl(), run[i]) << "Shift+Tab to " << run[i]->Name();
    }
}

TEST_F(Startup, RowsBelowTheSettingBoxAreClippedAway)
{
    TForm1& form = CreateForm();
    // The list type is spelled out because a label and edit boxes have different pointer types,
    // from which a bare braced list could not be deduced.
    for (TControl* control : std::initializer_list<TControl*>{form.Label4, form.Edit5, form.Edit6}) {
        SCOPED_TRACE(control->Name());
        EXPECT_TRUE(WindowDriver::ClippedAway(control));
    }
    // The counter-check: Edit3 ends at 24 + 21 = 45, inside the box's height of 57.
    EXPECT_FALSE(WindowDriver::ClippedAway(form.Edit3));
}

TEST_F(Startup, PasswordBoxesMask)
{
    TForm1& form = CreateForm();
    // The component's mask character is checked first, then what the native box does with it.
    // Edit3 is the unmasked counter-example for both.
    EXPECT_NE(form.Edit4->PasswordChar(), 0);
    EXPECT_NE(form.Edit6->PasswordChar(), 0);
    EXPECT_EQ(form.Edit3->PasswordChar(), 0);
    EXPECT_TRUE(WindowDriver::Masked(form.Edit4));
    EXPECT_TRUE(WindowDriver::Masked(form.Edit6));
    EXPECT_FALSE(WindowDriver::Masked(form.Edit3));
}

TEST_F(Startup, AddressBoxHasItsOwnTooltip)
{
    TForm1& form = CreateForm();
    // The move comes before the tip is read, for a platform that needs the message loop to take
    // it.
    WindowDriver::RestMouseOn(form.Edit1);
    EXPECT_EQ(WindowDriver::ToolTip(form.Edit1), "192.168.4.1");
    EXPECT_TRUE(form.Edit1->ShowHint());
    EXPECT_EQ(WindowDriver::ToolTip(form.Edit2), "");
}

// The designed face where the system has it; elsewhere a stand-in of the same pitch.
void ExpectFace(const FontSeen& Seen, const std::string& Designed)
{
    // Without the designed face nothing is compared here; callers still check size, weight or
    // pitch themselves.
    if (WindowDriver::FaceInstalled(Designed)) {
        EXPECT_EQ(Seen.Face, Designed);
    }
}

struct FontRow {
    const char* name;
    // Not owned: it points into the form, so the rows are built only after CreateForm.
    const TControl* control;
    const char* face;
    int points;
    bool bold;
};

TEST_F(Startup, FontsByNameAndSize)
{
    TForm1& form = CreateForm();
    const FontRow kRows[] = {
        {"window", &form, "MS Sans Serif", 8, false},           {"OPEN", form.Button1, "MS Sans Serif", 8, false},
        {"address box", form.Edit1, "MS Sans Serif", 8, false}, {"IP label", form.Label1, "MS Sans Serif", 10, true},
        {"terminal", form.Memo1, "Courier New", 10, false},
    };
    for (const FontRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const FontSeen font = WindowDriver::FontOf(row.control);
        ExpectFace(font, row.face);
        EXPECT_EQ(font.Points, row.points);
        EXPECT_EQ(font.Bold, row.bold);
    }
    EXPECT_TRUE(WindowDriver::FontOf(form.Memo1).FixedPitch);
}

// Whether the picture is a black ground with white text on it.
void ExpectWhiteOnBlack(const Picture& Painted)
{
    // Reading the middle and last elements needs at least one pixel. A failed assertion leaves
    // only this helper, and the calling test goes on.
    ASSERT_FALSE(Painted.Pixels.empty());
    std::vector<uint32_t> sorted = Painted.Pixels;
    std::sort(sorted.begin(), sorted.end());
    // Black is the smallest value, so a black middle element means that more than half of the
    // pixels are black: of 100 pixels, index 50 is black only if at least 51 are.
    EXPECT_EQ(sorted[sorted.size() / 2], 0x000000u) << "ground";
    // The largest value is pure white if at least one pixel is, so grey edges of smoothed letters
    // do not matter.
    EXPECT_EQ(sorted.back(), 0xFFFFFFu) << "brightest ink";
}

TEST_F(Startup, TerminalIsWhiteMonospacedOnBlackAlsoWhileDisabled)
{
    TForm1& form = CreateForm();
    EXPECT_FALSE(form.Memo1->Enabled());
    EXPECT_FALSE(WindowDriver::HasScrollBars(form.Memo1));
    // The terminal starts with one empty line, so it needs text before there is ink to look for.
    form.Memo1->Lines().Add("HHHH||||IIII");
    {
        SCOPED_TRACE("disabled");
        ExpectWhiteOnBlack(WindowDriver::Paint(form.Memo1));
    }
    // Enabling changes only the state; the same text is painted again and must keep its colours.
    form.Memo1->SetEnabled(true);
    {
        SCOPED_TRACE("enabled");
        ExpectWhiteOnBlack(WindowDriver::Paint(form.Memo1));
    }
    EXPECT_TRUE(WindowDriver::FontOf(form.Memo1).FixedPitch);
}

} // namespace
