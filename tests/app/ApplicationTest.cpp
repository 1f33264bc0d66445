// The application object: its exception box, the message loop's handling of exceptions that
// leave handlers, forms loaded from a description, and the end of the message loop with a
// session still open.

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "Profile.h"
#include "WindowDriver.h"

using namespace std::chrono_literals;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// The rule turns on the last character's code compared with that of '.', which is 46: '!' (33) and
// '-' (45) leave the text alone, while '/' (47) and '0' (48) gain a full stop. The "\xff" row
// passes only if that byte is compared as unsigned, since as a signed char it would be -1. An
// empty message has no last character and stays empty.
TEST(ExceptionBoxText, FullStopOnlyAfterACharacterAboveIt)
{
    const std::pair<std::string, std::string> kCases[] = {
        {"server not responding", "server not responding."},
        {"Connection Closed Gracefully.", "Connection Closed Gracefully."},
        {"", ""},
        {"ends with !", "ends with !"},
        {"ends with -", "ends with -"},
        {"ends with /", "ends with /."},
        {"ends with 0", "ends with 0."},
        {"Socket Error # 10054\r\n", "Socket Error # 10054\r\n"},
        {"high byte \xff", "high byte \xff."},
    };
    for (const auto& [message, shown] : kCases) EXPECT_EQ(TApplication::MessageText(Exception(message)), shown);
}

using ExceptionBox = FormFixture;

TEST_F(ExceptionBox, IsAnErrorBoxWithTheTitleAndOneOkButton)
{
    EXPECT_EQ(application->Title(), "app_tests");
    // With no handler set, ShowException puts up a real box, which is what the driver has to find.
    application->OnException = nullptr;
    // The pass without a window comes first, because the form made in the second pass stays.
    for (const bool overTheWindow : {false, true}) {
        SCOPED_TRACE(overTheWindow ? "over the window" : "before the window");
        if (overTheWindow) CreateForm();
        // The box is found by its caption, and the call is handed over as a function so that the
        // driver can answer the box while it is up.
        const std::optional<ExceptionBoxSeen> box = WindowDriver::AnswerExceptionBox("app_tests", [&] {
            application->ShowException(Exception("server not responding"));
        });
        ASSERT_TRUE(box.has_value()) << "no box with the program's name as its caption";
        EXPECT_EQ(box->Text, "server not responding.");
        EXPECT_EQ(box->Caption, "app_tests");
        EXPECT_TRUE(box->ErrorIcon);
        EXPECT_EQ(box->Buttons, std::vector<std::string>{"OK"});
    }
}

// A window of one button whose handler throws what the test asks for.
class ThrowingForm : public TForm {
public:
    explicit ThrowingForm(TComponent* Owner, const char* Handler = "ButtonClick", const char* Parent = nullptr)
        : TForm(Owner)
    {
        // Load resolves the description's names against what is published, so both registrations
        // must come before it. Load then fills in Button.
        Published().Field("Button", Button);
        Published().Method("ButtonClick", this, &ThrowingForm::ButtonClick);
        TFormDescription description{.Caption = "test", .ClientWidth = 100, .ClientHeight = 50};
        description.Controls.push_back({.Name = "Button",
                                        .Kind = TControlKind::Button,
                                        .Parent = Parent,
                                        .Width = 80,
                                        .Height = 21,
                                        .Caption = "go",
                                        .TabOrder = 0,
                                        .OnClick = Handler});
        // A name that cannot be resolved throws from here, so the constructor fails and no form
        // comes into being.
        Load(description);
    }
    void ButtonClick(TComponent*)
    {
        // Counted before the throw, so that a press whose handler fails is counted too.
        ++clicks;
        if (Throw) Throw();
    }

    TButton* Button = nullptr;
    std::function<void()> Throw;
    int clicks = 0;
};

struct Thrown {
    const char* name;
    std::function<void()> raise;
    // The texts of the boxes expected for one press: {} means no box, {""} one box with an empty
    // text.
    std::vector<std::string> shown;
};

TEST_F(ExceptionBox, MessageLoopShowsWhatLeavesAHandlerAndGoesOn)
{
    ThrowingForm form(application.get());
    // EAbort ends a handler silently; what does not derive from Exception still gets a box, but
    // without a text.
    const Thrown kCases[] = {
        {"Exception", [] { throw Exception("boom"); }, {"boom."}},
        {"EConvertError",
         [] { throw EConvertError("'x' is not a valid integer value"); },
         {"'x' is not a valid integer value."}},
        {"EAbort", [] { throw EAbort("silent"); }, {}},
        {"std::runtime_error", [] { throw std::runtime_error("not ours"); }, {""}},
        {"int", [] { throw 42; }, {""}},
    };
    for (const Thrown& c : kCases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        form.Throw = c.raise;
        // Click has to return normally although the handler throws: an exception that escaped here
        // would fail the test.
        form.Button->Click();
        EXPECT_EQ(boxes, c.shown);
    }
    form.Throw = nullptr;
    form.Button->Click();
    // Five throwing presses and the quiet one after them.
    EXPECT_EQ(form.clicks, 6);
}

TEST_F(ExceptionBox, ADescriptionNamingWhatIsNotThereFailsToLoad)
{
    struct Missing {
        const char* click;
        const char* parent;
        const char* message;
    };
    // Each row has one wrong name; the second keeps the valid handler, so that only the parent can
    // fail.
    const Missing kCases[] = {
        {"NoSuchClick", nullptr, "Method NoSuchClick not found"},
        {"ButtonClick", "NoSuchBox", "Parent NoSuchBox of Button not found"},
    };
    for (const Missing& c : kCases)
        EXPECT_THAT([&] { ThrowingForm form(application.get(), c.click, c.parent); },
                    ThrowsMessage<Exception>(StrEq(c.message)));
}

TEST_F(ExceptionBox, AStatusPanelThatDoesNotExistIsAnIndexError)
{
    CreateForm();
    // Panels count from 0, so 1 is the first index past the end.
    EXPECT_THAT([] { Form1->StatusBar1->Panels().Items(1); },
                ThrowsMessage<Exception>(StrEq("List index out of bounds (1)")));
}

// The window's routines belong to the main thread; a debug build stops a call from any other.
TEST_F(ExceptionBox, AWindowRoutineCalledFromAnotherThreadStopsTheProgram)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled only into debug builds";
#else
    // This style runs the test afresh in a new process for each death check, instead of going on
    // in a bare fork, which is unreliable once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CreateForm();
    const std::pair<const char*, std::function<void()>> kCalls[] = {
        {"TEdit::SetText", [] { Form1->Edit1->SetText("x"); }},
        {"TControl::SetVisible", [] { Form1->Button3->SetVisible(true); }},
        {"TStatusPanel::SetText", [] { Form1->StatusBar1->Panels().Items(0).SetText("x"); }},
        {"TForm::Close", [] { Form1->Close(); }},
    };
    for (const auto& [name, call] : kCalls) {
        SCOPED_TRACE(name);
        // The thread starts inside the checked statement, so only the child process dies. A call
        // that returned would let the join finish, and the check would fail.
        EXPECT_DEATH(std::thread(call).join(), "AssertMainThread");
    }
#endif
}

TEST_F(ExceptionBox, ClosingWithASessionOpenEndsTheLoopAndTearsDownCleanly)
{
    FakeModule module;
    const std::string port = std::to_string(module.Port());
    // Written before the form is made, which reads its address and port from here.
    WriteSettings("[Edits]\r\nEdit1=127.0.0.1\r\nEdit2=" + port + "\r\n");
    application->CreateForm(Form1);
    // Queued, because Run does not return until the window has closed.
    WindowDriver::Later([&] {
        WindowDriver::Click(Form1->Button1);
        ASSERT_TRUE(module.WaitForClient());
        module.Send("hello\r\n");
        std::this_thread::sleep_for(100ms); // the receive thread now waits for its hand-off
        Form1->Close();
    });
    application->Run();
    // Closing only hides the window: the form and its session live on until DestroyApplication, so
    // the status can still be read here.
    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(Status(), "Connect");

    // With no message loop running, a receive thread that has text to hand over waits; tearing
    // the window down must not run its hand-off nor wait for it forever.
    module.Send("late\r\n");
    std::this_thread::sleep_for(100ms);
    DestroyApplication();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_TRUE(module.WaitClientClosed());
    // The port survives the close in the settings file.
    EXPECT_EQ(GetPrivateProfileString("Edits", "Edit2", "?", 2048, "kelvara.ini"), port);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
