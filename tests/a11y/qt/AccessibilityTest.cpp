// The real window read by a real AT-SPI client, as a screen reader reads it: names, roles and
// states of the controls, the password boxes' values withheld, the terminal area's text and its
// events, the status line's change, the focus order by Tab and the focus mark it leaves.

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AtspiClient.h"
#include "EventLoop.h"
#include "FakeModule.h"
#include "FormFixture.h"
#include "WindowDriver.h"

namespace {

using namespace std::chrono_literals;

struct Node {
    std::string Role;
    std::set<std::string> States;
    std::string Parent;
    bool HasText = false;
    std::string Text;
};

std::string Str(const QJsonValue& Value) { return Value.toString().toStdString(); }

class AccessibilityTest : public FormFixture {
protected:
    void SetUp() override
    {
        WriteSettings("[AccessPoint]\nPassword=123456789012\n");
        CreateForm();
        QWidget* window = Form1->Handle();
        window->activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == window; }));
        client = std::make_unique<AtspiClient>();
        ASSERT_TRUE(client->Found()) << "the AT-SPI client found no window of this process";
    }

    void TearDown() override
    {
        client.reset();
        DestroyApplication();
    }

    // Every accessible of the window by name (the names that matter are unique).
    std::map<std::string, Node> Tree()
    {
        std::map<std::string, Node> nodes;
        for (const QJsonValue& item : client->Ask("tree").toArray()) {
            const QJsonObject o = item.toObject();
            Node node{Str(o["role"]), {}, Str(o["parent"]), !o["text"].isNull(), Str(o["text"])};
            for (const QJsonValue& state : o["states"].toArray()) node.States.insert(Str(state));
            nodes[Str(o["name"])] = node;
        }
        return nodes;
    }

    // The events the client recorded, gathered until Wanted has come (or Patience has passed).
    QJsonArray EventsUntil(const std::function<bool(const QJsonObject&)>& Wanted,
                           std::chrono::milliseconds Patience = 10s)
    {
        QJsonArray all;
        bool seen = false;
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            for (const QJsonValue& event : client->Ask("events").toArray()) {
                all.append(event);
                seen = seen || Wanted(event.toObject());
            }
            if (!seen) ProcessEventsFor(20ms);
        }
        return all;
    }

    // Starts the client's recording, and returns once the window's events reach it. The client's
    // registration goes to the window through the AT-SPI registry, later than the client hears
    // back; until it is in, the window raises nothing. A focus step to the address box and back
    // shows when it is: the window's own events are left out of it (only focus events come of
    // it, which no test counts), and what it raised is taken before the test's own step.
    void Listen()
    {
        ASSERT_TRUE(client->Ask("listen").toObject()["ok"].toBool());
        const auto focused = [](const std::string& Name) {
            return [Name](const QJsonObject& E) {
                return Str(E["type"]) == "object:state-changed:focused" && E["detail1"].toInt() == 1 &&
                       Str(E["name"]) == Name;
            };
        };
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        bool heard = false;
        while (!heard && std::chrono::steady_clock::now() < deadline) {
            WindowDriver::PressTab(*Form1, true);
            heard = Seen(EventsUntil(focused("IP"), 500ms), focused("IP"));
            WindowDriver::PressTab(*Form1, false);
        }
        ASSERT_TRUE(heard) << "the window's events never reached the client";
        ASSERT_TRUE(Seen(EventsUntil(focused("OPEN")), focused("OPEN")));
    }

    static bool Seen(const QJsonArray& Events, const std::function<bool(const QJsonObject&)>& Wanted)
    {
        for (const QJsonValue& event : Events)
            if (Wanted(event.toObject())) return true;
        return false;
    }

    // The control the client finds focused, once it is Expected (its cache follows the focus
    // events) or 5 s have passed.
    std::string FocusedOnceItIs(const std::string& Expected)
    {
        std::string focused;
        ProcessEventsUntil([&] {
            focused = Str(client->Ask("focused").toObject()["name"]);
            return focused == Expected;
        });
        return focused;
    }

    // Sends Block as one received block and waits until it is a line of the terminal area.
    void Receive(FakeModule& Module, const std::string& Block)
    {
        const int lines = Form1->Memo1->Lines().Count();
        Module.Send(Block);
        ASSERT_TRUE(WaitForLines(lines + 1));
    }

    std::unique_ptr<AtspiClient> client;
};

bool IsInsert(const QJsonObject& Event) { return Str(Event["type"]) == "object:text-changed:insert"; }

TEST_F(AccessibilityTest, EveryFocusableControlHasItsNameAndRole)
{
    struct Expected {
        const char* Name;
        const char* Role;
        const char* Parent;
    };
    const Expected table[] = {
        {"IP", "text", ""},
        {"PORT", "text", ""},
        {"OPEN", "push button", ""},
        {"GetIP", "push button", "Command"},
        {"NAME STA", "text", "Setting"},
        {"PASSWORD STA", "password text", "Setting"},
        {"SET STA", "push button", "Setting"},
    };
    const auto nodes = Tree();
    const std::string window = WindowDriver::WindowTitle(*Form1);
    for (const Expected& row : table) {
        SCOPED_TRACE(row.Name);
        const auto found = nodes.find(row.Name);
        ASSERT_NE(found, nodes.end());
        EXPECT_EQ(found->second.Role, row.Role);
        EXPECT_EQ(found->second.Parent, *row.Parent ? row.Parent : window);
        for (const char* state : {"focusable", "enabled", "showing", "visible"})
            EXPECT_TRUE(found->second.States.count(state)) << state;
    }
}

TEST_F(AccessibilityTest, TerminalAreaIsReadOnlyMultiLineTextThatTakesNoFocus)
{
    const auto nodes = Tree();
    const auto found = nodes.find("Module output");
    ASSERT_NE(found, nodes.end());
    EXPECT_EQ(found->second.Role, "terminal");
    EXPECT_TRUE(found->second.HasText);
    for (const char* state : {"read-only", "multi-line", "showing", "visible"})
        EXPECT_TRUE(found->second.States.count(state)) << state;
    for (const char* state : {"focusable", "enabled", "editable"})
        EXPECT_FALSE(found->second.States.count(state)) << state;
}

TEST_F(AccessibilityTest, StatusLineIsAStatusBarWhoseTextIsRead)
{
    const auto nodes = Tree();
    ASSERT_TRUE(nodes.count("Status"));
    EXPECT_EQ(nodes.at("Status").Role, "status bar");
    ASSERT_TRUE(nodes.count("Disconnect"));
    EXPECT_EQ(nodes.at("Disconnect").Parent, "Status");
    EXPECT_TRUE(nodes.at("Disconnect").States.count("showing"));
}

TEST_F(AccessibilityTest, HiddenAndClippedControlsAreNotOfferedAsShown)
{
    const auto nodes = Tree();
    for (const char* name :
         {"Heap", "FileList", "ListIP", "Restart", "Format", "ChipID", "FlashID", "SET AP", "NAME AP", "PASSWORD AP"}) {
        SCOPED_TRACE(name);
        const auto found = nodes.find(name);
        ASSERT_NE(found, nodes.end());
        EXPECT_FALSE(found->second.States.count("showing"));
        EXPECT_FALSE(found->second.States.count("visible"));
    }
    // Below the setting box's edge: not even its text is offered.
    EXPECT_EQ(nodes.at("PASSWORD AP").Role, "password text");
    EXPECT_FALSE(nodes.at("PASSWORD AP").HasText);
    EXPECT_FALSE(nodes.at("NAME AP").HasText);
}

TEST_F(AccessibilityTest, PasswordValueIsWithheldAlsoWhileTyping)
{
    ASSERT_NO_FATAL_FAILURE(Listen());
    WindowDriver::Type(Form1->Edit4, u"secret123");
    WindowDriver::Type(Form1->Edit3, u"HomeNet");
    ASSERT_EQ(Form1->Edit4->Text(), "secret123");
    // The name box's events come after the password box's: once they are in, all are.
    const QJsonArray events = EventsUntil([](const QJsonObject& E) {
        return IsInsert(E) && Str(E["name"]) == "NAME STA" && Str(E["data"]).find('t') != std::string::npos;
    });
    int masked = 0;
    for (const QJsonValue& event : events) {
        if (Str(event.toObject()["name"]) != "PASSWORD STA") continue;
        const std::string data = Str(event.toObject()["data"]);
        EXPECT_EQ(data.find_first_of("secrt123"), std::string::npos) << data;
        masked += IsInsert(event.toObject()) && !data.empty() ? 1 : 0;
    }
    // Typing is still heard, as the box shows it: one mask character a key.
    EXPECT_EQ(masked, 9);
    const auto nodes = Tree();
    EXPECT_EQ(nodes.at("NAME STA").Text, "HomeNet");
    EXPECT_EQ(nodes.at("PASSWORD STA").Text.find("secret"), std::string::npos) << nodes.at("PASSWORD STA").Text;
}

TEST_F(AccessibilityTest, TerminalTextIsWhatTheModuleSentLineByLineFromTheLast)
{
    FakeModule module;
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    struct Block {
        std::string Sent;
        std::u16string Read; // the line as a reader gets it
    };
    const std::vector<Block> blocks = {
        {"192.168.1.57\t255.255.255.0\t192.168.1.1\r\n", u"192.168.1.57\t255.255.255.0\t192.168.1.1"},
        {"Привет, модуль ✓\r\n", u"Привет, модуль ✓"},
        {"a\r\nb\r\n", u"a\u240Db"},
        {"caf\xe9 latin-1\r\n", u"caf\uFFFD latin-1"},
        {"> ", u">"},
    };
    for (const Block& block : blocks) ASSERT_NO_FATAL_FAILURE(Receive(module, block.Sent));

    const QJsonObject text = client->Ask("text Module output").toObject();
    QString expected = QStringLiteral("\n");
    for (const Block& block : blocks) expected += QString::fromStdU16String(block.Read) + QStringLiteral("\n");
    EXPECT_EQ(text["all"].toString(), expected);
    EXPECT_EQ(text["count"].toInt(), expected.size());
    // From the end: the empty line typing would go on, then each block's line, newest first.
    const QJsonArray fromEnd = text["fromEnd"].toArray();
    ASSERT_EQ(fromEnd.size(), qsizetype(blocks.size() + 2));
    EXPECT_EQ(fromEnd[0].toString(), QString());
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(fromEnd[qsizetype(blocks.size() - i)].toString(),
                  QString::fromStdU16String(blocks[i].Read) + QStringLiteral("\n"));
    EXPECT_EQ(fromEnd.last().toString(), QStringLiteral("\n"));
}

TEST_F(AccessibilityTest, WindowIsAFrameNamedByItsCaption)
{
    const auto nodes = Tree();
    const std::string caption = WindowDriver::WindowTitle(*Form1);
    ASSERT_TRUE(nodes.count(caption));
    EXPECT_EQ(nodes.at(caption).Role, "frame");
    EXPECT_TRUE(nodes.at(caption).States.count("showing"));
}

TEST_F(AccessibilityTest, EachCharacterShowsWhereTheAreaPaintsItAndOnlyThere)
{
    FakeModule module;
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    // More lines than the area shows, the last with a wide character and a mark.
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(Receive(module, "line " + std::to_string(i) + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(Receive(module, "\xe6\x97\xa5 e\xcc\x81 end"));
    const QJsonObject read = client->Ask("extents Module output").toObject();
    const QJsonArray box = read["box"].toArray();
    const QJsonArray chars = read["chars"].toArray();
    const QString text = read["text"].toString();
    ASSERT_EQ(chars.size(), text.size());
    const auto at = [&](qsizetype Offset, int Part) { return chars[Offset].toArray()[Part].toInt(); };
    const auto inside = [&](qsizetype Offset) {
        return at(Offset, 0) >= box[0].toInt() && at(Offset, 1) >= box[1].toInt() &&
               at(Offset, 0) + at(Offset, 2) <= box[0].toInt() + box[2].toInt() &&
               at(Offset, 1) + at(Offset, 3) <= box[1].toInt() + box[3].toInt();
    };
    // The first lines have scrolled away: no place on screen.
    const qsizetype first = text.indexOf(QStringLiteral("line 0"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(at(first, 2), 0);
    EXPECT_EQ(at(first, 3), 0);
    // The last row: one cell a character, two for the wide one, the mark with its letter.
    const qsizetype last = text.lastIndexOf(QChar(0x65E5));
    ASSERT_GE(last, 0);
    const qsizetype end = text.lastIndexOf(QChar(u'd'));
    const int cell = at(last + 2, 0) - at(last + 1, 0);
    EXPECT_GT(cell, 0);
    EXPECT_EQ(at(last, 2), 2 * cell) << "a wide character takes two cells";
    for (qsizetype i = last; i <= end; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(inside(i));
        EXPECT_EQ(at(i, 1), at(last, 1)) << "on the last row";
        EXPECT_GT(at(i, 3), 0);
    }
    const qsizetype mark = text.indexOf(QChar(0x0301));
    EXPECT_EQ(at(mark, 0), at(mark - 1, 0)) << "a mark shows with its letter";
    EXPECT_EQ(at(last + 1, 0), at(last, 0) + 2 * cell) << "after the wide character";
    // The row above, a line of its own, directly above.
    const qsizetype above = text.indexOf(QStringLiteral("line 19"));
    EXPECT_EQ(at(above, 1) + at(above, 3), at(last, 1));
    EXPECT_EQ(at(above, 0), at(last, 0));
    // A point finds the character painted there.
    const QJsonArray found = read["found"].toArray();
    for (qsizetype i : {above, last, last + 2, end}) {
        EXPECT_EQ(found[i].toInt(), i) << i;
    }
}

TEST_F(AccessibilityTest, ReceivedBlockRaisesTextInsertedWhereItWasAdded)
{
    FakeModule module;
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    ASSERT_NO_FATAL_FAILURE(Receive(module, "first\r\n"));
    const int before = client->Ask("text Module output").toObject()["count"].toInt();
    ASSERT_NO_FATAL_FAILURE(Listen());

    ASSERT_NO_FATAL_FAILURE(Receive(module, "nil\r\n"));
    const QJsonArray events = EventsUntil([](const QJsonObject& E) { return IsInsert(E); });
    QJsonObject insert;
    for (const QJsonValue& event : events)
        if (IsInsert(event.toObject())) insert = event.toObject();
    ASSERT_FALSE(insert.isEmpty()) << "no text-inserted event";
    EXPECT_EQ(Str(insert["name"]), "Module output");
    EXPECT_EQ(Str(insert["data"]), "nil\n");
    EXPECT_EQ(insert["detail1"].toInt(), before);
    EXPECT_EQ(insert["detail2"].toInt(), 4);
}

TEST_F(AccessibilityTest, FloodRaisesFewTextEventsThatTogetherHoldEveryLine)
{
    FakeModule module;
    PressOpen(std::to_string(module.Port()));
    ASSERT_TRUE(module.WaitForClient());
    ASSERT_NO_FATAL_FAILURE(Listen());
    constexpr int kBlocks = 400;
    const auto start = std::chrono::steady_clock::now();
    std::string expected;
    for (int i = 0; i < kBlocks; ++i) {
        const std::string line = "line " + std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(Receive(module, line + "\r\n"));
        expected += line + "\n";
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The terminal area's events only: the address boxes' own, raised as OPEN was pressed, may
    // reach the client after it began to listen.
    const auto terminalInsert = [](const QJsonObject& E) { return IsInsert(E) && Str(E["name"]) == "Module output"; };
    std::string inserted;
    const QJsonArray events = EventsUntil([&](const QJsonObject& E) {
        if (terminalInsert(E)) inserted += Str(E["data"]);
        return inserted.size() >= expected.size();
    });
    EXPECT_EQ(inserted, expected);
    int inserts = 0;
    for (const QJsonValue& event : events) inserts += terminalInsert(event.toObject()) ? 1 : 0;
    // One event a block would be kBlocks; coalesced, at most one each quarter second, and one for
    // what came last.
    EXPECT_LE(inserts, 2 + int(took / 250ms)) << "over " << std::chrono::duration<double>(took).count() << " s";
    EXPECT_LT(inserts, kBlocks / 4);
}

TEST_F(AccessibilityTest, StatusLineChangeRaisesNameChange)
{
    FakeModule module;
    ASSERT_NO_FATAL_FAILURE(Listen());
    for (const char* status : {"Connect", "Disconnect"}) {
        SCOPED_TRACE(status);
        PressOpen(std::to_string(module.Port()));
        ASSERT_EQ(Status(), status);
        QJsonObject change;
        EventsUntil([&](const QJsonObject& E) {
            if (Str(E["type"]) == "object:property-change:accessible-name") change = E;
            return Str(change["name"]) == status;
        });
        EXPECT_EQ(Str(change["name"]), status);
        EXPECT_EQ(Str(change["role"]), "label");
    }
}

TEST_F(AccessibilityTest, TabAndShiftTabVisitTheShownControlsInTabOrder)
{
    const std::vector<std::string> order = {"IP", "PORT", "GetIP", "NAME STA", "PASSWORD STA", "SET STA", "OPEN"};
    ASSERT_EQ(FocusedOnceItIs("OPEN"), "OPEN");
    for (const std::string& name : order) {
        WindowDriver::PressTab(*Form1, true);
        EXPECT_EQ(FocusedOnceItIs(name), name);
    }
    for (auto name = order.rbegin() + 1; name != order.rend(); ++name) {
        WindowDriver::PressTab(*Form1, false);
        EXPECT_EQ(FocusedOnceItIs(*name), *name);
    }
    WindowDriver::PressTab(*Form1, false);
    EXPECT_EQ(FocusedOnceItIs("OPEN"), "OPEN");
}

// The control's pixels on the screen, as the display server has them.
QImage OnScreen(const TControl* Control)
{
    const QWidget* widget = Control->Handle();
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

TEST_F(AccessibilityTest, ControlReachedByTabShowsItsFocusMark)
{
    const std::vector<const TControl*> order = {Form1->Edit1, Form1->Edit2,   Form1->Button2, Form1->Edit3,
                                                Form1->Edit4, Form1->Button6, Form1->Button1};
    // Each control's pixels without the focus, once painted and settled.
    std::vector<QImage> unfocused;
    for (const TControl* control : order) {
        QImage shown;
        ASSERT_TRUE(ProcessEventsUntil([&] {
            QImage now = OnScreen(control);
            const bool settled = !now.isNull() && now == shown;
            shown = now;
            return settled;
        }));
        unfocused.push_back(shown);
    }
    // OPEN has the focus at first, though not yet its mark: the keyboard has not been used.
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]->Name());
        WindowDriver::PressTab(*Form1, true);
        ASSERT_TRUE(order[i]->Focused());
        EXPECT_TRUE(ProcessEventsUntil([&] { return OnScreen(order[i]) != unfocused[i]; })) << "no focus mark shows";
        // And the mark goes with the focus.
        if (i > 0) EXPECT_TRUE(ProcessEventsUntil([&] { return OnScreen(order[i - 1]) == unfocused[i - 1]; }));
    }
}

} // namespace
