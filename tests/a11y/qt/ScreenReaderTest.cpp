// The real program heard through a real screen reader, as a blind user hears it: Orca runs in the
// test's own desktop session (own_session.sh), the keys are pressed with xdotool as a keyboard
// would, and what Orca speaks is read from its debug log. Each step waits for what Orca says to
// it; the deadlines only bound a failure.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeModule.h"
#include "OrcaSession.h"

namespace {

using namespace std::chrono_literals;

// What the module answers to the station-address request: a line of non-ASCII text, which the
// area shows as its last row.
constexpr const char* kAnswer = "Grüße aus Zürich 192.168.4.2";
// The password typed: letters that no control's name or text holds one by one.
constexpr const char* kPassword = "qzxj";

bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// Presses keys as a keyboard does; each argument is one of xdotool's key commands and its keys.
void Keys(const QStringList& Commands) { QProcess::execute(QStringLiteral("xdotool"), Commands); }

void Key(const QString& Name) { Keys({QStringLiteral("key"), Name}); }

// The keys with Orca's modifier (Insert) held.
void OrcaKey(const QStringList& Names)
{
    QStringList commands{QStringLiteral("keydown"), QStringLiteral("Insert"), QStringLiteral("key")};
    commands += Names;
    commands += {QStringLiteral("keyup"), QStringLiteral("Insert")};
    Keys(commands);
}

class ScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("KELVARA_SESSION_DIR") == nullptr) GTEST_SKIP() << "needs a session of its own: own_session.sh";
        orca = std::make_unique<OrcaSession>();
        ASSERT_TRUE(orca->Ready()) << "Orca did not start:\n" << orca->Transcript();
        module.OnReceive([buffer = std::string()](std::string_view Bytes) mutable {
            buffer += Bytes;
            if (!Contains(buffer, "getip()")) return std::string();
            buffer.clear();
            return std::string(kAnswer);
        });
        workDir = std::filesystem::path(std::getenv("KELVARA_SESSION_DIR")) / "work";
        std::filesystem::create_directories(workDir);
        std::ofstream(workDir / "kelvara.ini", std::ios::binary)
            << "[Edits]\r\nEdit1=127.0.0.1\r\nEdit2=" << module.Port() << "\r\n";
        program.setProgram(QStringLiteral(KELVARA_PROGRAM));
        program.setWorkingDirectory(QString::fromStdString(workDir.string()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        ASSERT_TRUE(program.waitForStarted());
        // No window manager runs here: the window gets the keyboard as one would give it.
        const QString pid = QString::number(program.processId());
        Keys({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"), QStringLiteral("--pid"), pid,
              QStringLiteral("--class"), QStringLiteral("kelvara"), QStringLiteral("windowfocus"),
              QStringLiteral("--sync")});
        ASSERT_GE(Heard([](const std::string& T) { return T == "OPEN push button."; }), 0)
            << "the focus on OPEN was not spoken:\n"
            << orca->Transcript();
    }

    void TearDown() override
    {
        if (std::getenv("KELVARA_SHOW_SPEECH") != nullptr && orca)
            std::fprintf(stderr, "%s", orca->Transcript().c_str());
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished();
            }
        }
        orca.reset();
    }

    // Waits for an utterance from now on that satisfies Wanted; its index, or -1.
    int Heard(const std::function<bool(const std::string&)>& Wanted, std::chrono::milliseconds Timeout = 20s)
    {
        return orca->WaitFor(from, Wanted, Timeout);
    }
    // Marks what was spoken so far as heard.
    void Mark() { from = orca->Spoken().size(); }
    const std::string& Said(int Index) { return orca->Spoken().at(size_t(Index)).Text; }

    // Presses keys that Orca answers and returns what it said first (empty when nothing came);
    // the echo of a key pressed ("space ") ends on a space, an answer does not.
    std::string Answer(const std::function<void()>& Press)
    {
        Mark();
        Press();
        const int said = Heard([](const std::string& T) { return !T.empty() && T.back() != ' '; });
        return said >= 0 ? Said(said) : std::string();
    }

    // Presses keys and waits until Orca says Expected; what it said meanwhile tells a failure.
    void ExpectSpoken(const std::function<void()>& Press, const std::string& Expected)
    {
        Mark();
        Press();
        EXPECT_GE(Heard([&](const std::string& T) { return T == Expected; }), 0)
            << "'" << Expected << "' was not spoken; what was:\n"
            << orca->Transcript(from);
    }

    void Open()
    {
        Mark();
        Key(QStringLiteral("space"));
        ASSERT_TRUE(module.WaitForClient(1, 20s));
    }

    // Tab until the control whose name begins Name has the focus.
    void TabTo(const std::string& Name)
    {
        for (int i = 0; i < 8; ++i) {
            Mark();
            Key(QStringLiteral("Tab"));
            const int said =
                Heard([](const std::string& T) { return Contains(T, "push button") || Contains(T, "text."); });
            ASSERT_GE(said, 0) << "Tab was not answered:\n" << orca->Transcript(from);
            if (Said(said).rfind(Name, 0) == 0) return;
        }
        FAIL() << Name << " was not reached by Tab:\n" << orca->Transcript();
    }

    FakeModule module;
    std::unique_ptr<OrcaSession> orca;
    std::filesystem::path workDir;
    QProcess program;
    size_t from = 0;
};

TEST_F(ScreenReaderTest, AnswerIsSpokenWithoutTheFocusAndReviewedRowByRow)
{
    Open();
    TabTo("GetIP");
    Mark();
    Key(QStringLiteral("space"));
    const int answer = Heard([](const std::string& T) { return Contains(T, kAnswer); });
    ASSERT_GE(answer, 0) << "the module's answer was not spoken:\n" << orca->Transcript(from);
    // Orca ends the utterance on a full stop.
    EXPECT_EQ(Said(answer), std::string("notification ") + kAnswer + ".");

    // Orca hears a key through the program, which hands it to the program's controls too when
    // Orca answers late: in the empty name box none of the review keys does anything.
    TabTo("NAME STA");

    // The window's title, then its status bar.
    const std::string caption = [&] {
        QProcess name;
        name.start(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                    QString::number(program.processId()), QStringLiteral("--class"), QStringLiteral("kelvara"),
                    QStringLiteral("getwindowname")});
        name.waitForFinished();
        return QString::fromUtf8(name.readAllStandardOutput()).trimmed().toStdString();
    }();
    ASSERT_FALSE(caption.empty());
    ExpectSpoken([] { OrcaKey({QStringLiteral("KP_Enter")}); }, caption);
    // Another key between, so that the double press is one of its own.
    ExpectSpoken(
        [] {
            Key(QStringLiteral("Control_L"));
            OrcaKey({QStringLiteral("KP_Enter"), QStringLiteral("KP_Enter")});
        },
        "Connect.");

    // Flat review from the last line (the status bar) up to the terminal area's last row, its
    // words and characters.
    ExpectSpoken([] { OrcaKey({QStringLiteral("KP_Page_Up")}); }, "Connect");
    ExpectSpoken([] { Key(QStringLiteral("KP_Home")); }, kAnswer);
    // A word with the space after it.
    ExpectSpoken([] { Key(QStringLiteral("KP_Right")); }, "aus ");
    ExpectSpoken([] { Key(QStringLiteral("KP_Down")); }, "a");
    ExpectSpoken([] { Key(QStringLiteral("KP_Page_Down")); }, "u");
    ExpectSpoken([] { Key(QStringLiteral("KP_Right")); }, "Zürich ");

    // The whole window, top to bottom, line by line (another key between two presses of one,
    // which Orca would take for a double press): nothing of the access-point row.
    std::vector<std::string> lines{Answer([] { OrcaKey({QStringLiteral("KP_Home")}); })};
    for (int i = 0; i < 30 && lines.back() != "Connect"; ++i) {
        lines.push_back(Answer([] { Key(QStringLiteral("KP_Page_Up")); }));
        Answer([] { Key(QStringLiteral("KP_Up")); });
    }
    std::string review;
    for (const std::string& line : lines) review += "  '" + line + "'\n";
    EXPECT_EQ(lines.back(), "Connect") << review;
    for (const std::string& line : lines) {
        EXPECT_FALSE(Contains(line, "AP")) << review;
        EXPECT_FALSE(Contains(line, "Heap") || Contains(line, "Restart") || Contains(line, "FlashID")) << review;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), kAnswer), lines.end()) << review;
}

TEST_F(ScreenReaderTest, PasswordBoxSaysItIsFilledAndNeverItsText)
{
    TabTo("PASSWORD STA");
    const size_t typed = orca->Spoken().size();
    Mark();
    Keys({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), QString::fromLatin1(kPassword)});
    // Where am I, asked until the box holds all four characters (the keys reach it through
    // Orca, which may still be passing them on).
    const std::string filled = "password text  4 black circle characters.";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string said;
    while (said != filled && std::chrono::steady_clock::now() < deadline) {
        Mark();
        // Another key first: two presses of one in a row would be a double press.
        Key(QStringLiteral("Control_L"));
        Key(QStringLiteral("KP_Enter"));
        const int answer = Heard([](const std::string& T) { return Contains(T, "password text"); }, 5s);
        said = answer >= 0 ? Said(answer) : std::string();
        EXPECT_FALSE(Contains(said, "blank")) << said;
    }
    EXPECT_EQ(said, filled) << orca->Transcript(typed);
    const std::string all = orca->Transcript(typed);
    EXPECT_FALSE(Contains(all, kPassword)) << all;
    // Neither as a letter read nor as a key echoed.
    for (size_t i = typed; i < orca->Spoken().size(); ++i) {
        const std::string& spoken = orca->Spoken()[i].Text;
        for (const std::string letter : {"q", "z", "x", "j"}) {
            EXPECT_NE(spoken, letter) << all;
            EXPECT_NE(spoken, letter + " ") << all;
        }
    }
}

TEST_F(ScreenReaderTest, FloodIsSpokenAFewTimesASecondAndTabStillAnswers)
{
    Open();
    Mark();
    const size_t floodFrom = from;
    // About a thousand lines a second for 20 s, and on until Tab has been answered.
    std::atomic<bool> answered{false};
    const auto started = std::chrono::steady_clock::now();
    std::thread flood([&] {
        for (int line = 0; !answered || std::chrono::steady_clock::now() - started < 20s; ++line) {
            module.Send("flood line " + std::to_string(line) + " Grüße\r\n");
            std::this_thread::sleep_for(1ms);
        }
    });
    const int first = Heard([](const std::string& T) { return Contains(T, "notification flood line"); }, 60s);
    EXPECT_GE(first, 0) << "the flood was not spoken:\n" << orca->Transcript(from);
    Mark();
    Key(QStringLiteral("Tab"));
    EXPECT_GE(Heard([](const std::string& T) { return T == "IP text."; }, 60s), 0)
        << "Tab was not answered during the flood:\n"
        << orca->Transcript(from);
    answered = true;
    flood.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int notices = 0;
    for (size_t i = floodFrom; i < orca->Spoken().size(); ++i)
        notices += Contains(orca->Spoken()[i].Text, "notification") ? 1 : 0;
    EXPECT_GT(notices, 0);
    // Four a second at most, and one each for the first and the last text.
    EXPECT_LE(notices, int(4 * seconds) + 2) << "over " << seconds << " s";
}

} // namespace
