/*
 * Pins down the Lua console's answers, sandbox limits, simulated wifi and log by feeding it blocks
 * of text and comparing what comes back. The Console fixture joins a console to a ModuleState, a
 * log kept in a string and a FakeClock, so that wifi joins finish when the test says so and not in
 * real time. Each call of feed() or runTimers() returns just the output it caused. Some tests
 * build a new Console for each case to start from a clean state; others send several cases through
 * one, so that anything a case leaves behind shows up in the next.
 */
#include "LuaConsole.h"
#include "EventLog.h"
#include "FakeClock.h"
#include "ModuleState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::string_view Prompt = "> ";

class Console {
public:
    explicit Console(ModuleConfig config = {}) : module(std::move(config)) {}

    // Feeds one block and returns what the module answered to it.
    std::string feed(std::string_view bytes)
    {
        // Output left over from calls made directly on the console member must not count as part
        // of this answer.
        out.clear();
        console.feed(bytes);
        return std::exchange(out, {});
    }

    // Runs what falls due within the next hour and returns its output. Only the time passed in
    // lies ahead; the fake clock itself stays put, so a wifi join in progress gets no further.
    std::string runTimers()
    {
        out.clear();
        console.runDueTimers(clock.now() + 1h);
        return std::exchange(out, {});
    }

    // The order of these members matters: log writes to logText, and console uses module, out, log
    // and clock, so it is built last and destroyed first. Its output callback captures this, so a
    // copied or moved Console would still write into the old object.
    FakeClock clock;
    ModuleState module;
    std::string out;
    std::ostringstream logText;
    EventLog log{logText};
    LuaConsole console{module, [this](std::string_view text) { out += text; }, &log, clock.reader()};
};

// Returns the lines that end in \r\n, without that ending. Text after the last ending is dropped:
// "a\r\nb" gives just "a".
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

struct SplitCase {
    std::string chunk;
    std::string expected;

    // GoogleTest finds this by argument-dependent lookup and then names the case by its escaped
    // input instead of dumping the bytes of the struct.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.chunk); }
};

class ChunkSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ChunkSplitTest, RunsExactlyOnceWhereverTheInputIsCut)
{
    const auto& [chunk, expected] = GetParam();
    // Both ends are included, so the first and last rounds feed an empty block, which must add
    // nothing to the answer. The 18 bytes of print(node.heap()) are thus tried with 19 cuts, each
    // on a new Console so that no earlier run can affect it.
    for (std::size_t cut = 0; cut <= chunk.size(); ++cut) {
        Console c;
        std::string answer = c.feed(chunk.substr(0, cut));
        answer += c.feed(chunk.substr(cut));
        EXPECT_EQ(answer, expected) << "cut after " << cut << " bytes";
    }

    Console c;
    std::string answer;
    // Here the pending input passes through each prefix of the chunk in turn. A prefix wrongly
    // taken for a whole chunk, or for a syntax error, would add output that expected does not
    // have.
    for (const char byte : chunk)
        answer += c.feed(std::string_view(&byte, 1));
    EXPECT_EQ(answer, expected) << "one byte at a time";
}

// In the third case a cut before the trailing \r\n lets the chunk run first, and the late line end
// must not bring a second prompt. In the last case the newline inside the long string comes back
// bare, while print() ends its own line with \r\n.
INSTANTIATE_TEST_SUITE_P(Chunks, ChunkSplitTest,
                         ::testing::Values(SplitCase{"print(node.heap())", "40256\r\n> "},
                                           SplitCase{"for i=1,2 do print(i) end", "1\r\n2\r\n> "},
                                           SplitCase{"print(\"tab\\tin\", 'a b')\r\n", "tab\tin\ta b\r\n> "},
                                           SplitCase{"print([[long\nstring]])", "long\nstring\r\n> "}));

struct ConversationStep {
    std::string input;
    std::string answer;

    friend void PrintTo(const ConversationStep& s, std::ostream* os) { *os << ::testing::PrintToString(s.input); }
};

class ConversationTest : public ::testing::TestWithParam<std::vector<ConversationStep>> {};

// Each step is one received block and the exact answer to it; an empty answer
// means the module is still waiting for the rest of the chunk.
TEST_P(ConversationTest, AnswersEachBlock)
{
    // One Console serves all steps, so globals and unfinished input carry over from block to
    // block.
    Console c;
    for (const auto& step : GetParam())
        EXPECT_EQ(c.feed(step.input), step.answer) << "after block: " << step.input;
}

// The binary chunk is built with an explicit length of 7 because its sixth byte is zero, where a
// plain literal would end. In the late line end case, the \r and the first \n finish the line of
// print(1) and get no answer; the second \n is an empty line of its own and gets a prompt.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ConversationTest,
    ::testing::Values(
        // An incomplete chunk waits for the rest.
        std::vector<ConversationStep>{{"for i=1,2 do", ""}, {" print(i) end", "1\r\n2\r\n> "}},
        std::vector<ConversationStep>{
            {"function f()\n", ""}, {"return 42\n", ""}, {"end\n", "> "}, {"print(f())", "42\r\n> "}},
        std::vector<ConversationStep>{{"s = [[open", ""}, {"ed]] print(s)", "opened\r\n> "}},
        // A syntax error is reported and its bytes are dropped, so the next chunk runs alone.
        std::vector<ConversationStep>{{"print(1))", "stdin:1: unexpected symbol near ')'\r\n> "},
                                      {"print(2)", "2\r\n> "}},
        std::vector<ConversationStep>{{"x = 'unterminated\nprint(x)",
                                       "stdin:1: unfinished string near ''unterminated'\r\n> "},
                                      {"print(x)", "nil\r\n> "}},
        // Runtime errors leave globals set before the error in place.
        std::vector<ConversationStep>{{"y = 7 error('boom')", "stdin:1: boom\r\n> "}, {"print(y)", "7\r\n> "}},
        std::vector<ConversationStep>{{"error({})", "(error object is not a string)\r\n> "}},
        std::vector<ConversationStep>{{"error(42, 0)", "42\r\n> "}},
        // Precompiled chunks are refused, from the prompt and from loadstring.
        std::vector<ConversationStep>{
            {std::string("\x1bLuaQ\x00\x01", 7), "stdin: binary chunks are not accepted\r\n> "},
            {"print(loadstring(string.dump(function() end)))", "nil\tbinary chunks are not accepted\r\n> "}},
        std::vector<ConversationStep>{{"print(loadstring('return 1 + 1')())", "2\r\n> "}},
        std::vector<ConversationStep>{{"=1, nil, 'x'", "1\tnil\tx\r\n> "}},
        // A line end that arrives after its chunk already ran belongs to that chunk.
        std::vector<ConversationStep>{{"print(1)", "1\r\n> "}, {"\r", ""}, {"\n", ""}, {"\n", "> "}},
        std::vector<ConversationStep>{{"print(1)", "1\r\n> "}, {"\r\nprint(2)", "2\r\n> "}},
        std::vector<ConversationStep>{{"\r\n", "> "}}));

TEST(LuaConsoleSandbox, OffersOnlyWhatTheModuleHas)
{
    Console c;
    // type() of a global that does not exist gives "nil" without raising an error, so the same
    // chunk works for missing and present names.
    for (const char* name : {"os", "io", "debug", "package", "require", "module", "dofile", "loadfile", "newproxy"})
        EXPECT_EQ(c.feed(std::string("print(type(") + name + "))"), "nil\r\n> ") << name;
    for (const char* name : {"string", "table", "math", "coroutine", "wifi", "node", "file"})
        EXPECT_EQ(c.feed(std::string("print(type(") + name + "))"), "table\r\n> ") << name;
    for (const char* name : {"loadstring", "load", "pcall", "collectgarbage", "tostring"})
        EXPECT_EQ(c.feed(std::string("print(type(") + name + "))"), "function\r\n> ") << name;
}

TEST(LuaConsoleSandbox, HostCallsFailWithoutEffect)
{
    // The process id keeps test runs at the same time apart, and a marker left by an earlier run
    // is removed first, since it would make the last check fail.
    const auto marker = std::filesystem::temp_directory_path() / ("modsim-sandbox-" + std::to_string(::getpid()));
    std::filesystem::remove(marker);

    struct Case {
        std::string chunk;
        std::string answer;
    };
    const Case cases[] = {
        {"os.execute('touch " + marker.string() + "')", "stdin:1: attempt to index global 'os' (a nil value)\r\n> "},
        {"io.open('" + marker.string() + "', 'w')", "stdin:1: attempt to index global 'io' (a nil value)\r\n> "},
        {"dofile('/etc/passwd')", "stdin:1: attempt to call global 'dofile' (a nil value)\r\n> "},
        {"require('os')", "stdin:1: attempt to call global 'require' (a nil value)\r\n> "},
    };
    Console c;
    for (const auto& [chunk, answer] : cases)
        EXPECT_EQ(c.feed(chunk), answer);
    // The error texts alone would not show that nothing happened on the host; the absent file
    // does.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(LuaConsoleSandbox, RunawayChunksAreStoppedAndTheConsoleKeepsServing)
{
    struct Case {
        const char* chunk;
        const char* error;
    };
    // The budget has to hold where Lua code could swallow or dodge the error: pcall catches it
    // inside an endless loop, a coroutine is a Lua thread of its own, and the fourth chunk starts
    // a new coroutine each time one ends. On the memory side, 40 doublings of one byte would need
    // 2^40 bytes. With the collector stopped, the 100 strings of about 1 MB differ in length, so
    // none can share storage with another.
    const Case cases[] = {
        {"while true do end", "instruction budget exceeded"},
        {"while true do pcall(function() while true do end end) end", "instruction budget exceeded"},
        {"local f = coroutine.wrap(function() while true do end end) f()", "instruction budget exceeded"},
        {"repeat coroutine.resume(coroutine.create(function() for i = 1, 1e6 do end end)) until false",
         "instruction budget exceeded"},
        {"local function f() return f() + 1 end f()", "stack overflow"},
        {"local s = 'x' for i = 1, 40 do s = s .. s end", "not enough memory"},
        {"collectgarbage('stop') for i = 1, 100 do local s = string.rep('x', 1e6 + i) end", "not enough memory"},
        {"local s = string.rep('x', 1e12)", "resulting string too large"},
        {"print(('a'):rep(100):find(('a?'):rep(500000)))", "pattern too complex"},
    };
    Console c;
    for (const auto& [chunk, error] : cases) {
        const std::string answer = c.feed(chunk);
        // Only the core of the message is compared, because the text around it depends on where
        // the chunk was stopped. The prompt must still follow, and the next chunk must run
        // normally on the same console.
        EXPECT_NE(answer.find(error), std::string::npos) << chunk << " answered " << answer;
        EXPECT_TRUE(answer.ends_with("\r\n> ")) << chunk;
        EXPECT_EQ(c.feed("print('alive')"), "alive\r\n> ") << "after " << chunk;
    }
    // The result is empty whatever the count, so a limit on the result's size cannot stop this
    // call; going through 1e15 rounds would hang the test.
    EXPECT_EQ(c.feed("print(#string.rep('', 1e15))"), "0\r\n> ");
}

TEST(LuaConsoleSandbox, OverlongIncompleteInputIsDropped)
{
    Console c;
    EXPECT_EQ(c.feed("s = [["), "");
    // Six bytes are already waiting, so this block brings the total to six over the limit,
    // although it is no longer than the limit itself.
    const std::string filler(LuaConsole::MaxPendingInput, 'x');
    EXPECT_EQ(c.feed(filler), "stdin: input too long, discarded\r\n> ");
    EXPECT_EQ(c.console.pendingInput(), 0u);
    // s is nil because the dropped assignment never ran, and the chunk is read afresh rather than
    // as more of the open long string.
    EXPECT_EQ(c.feed("print(s)"), "nil\r\n> ");
}

TEST(LuaConsoleWifi, StationGetsAnAddressOnlyOnceJoinedToAKnownNetworkWithItsPassword)
{
    const std::string address = "192.168.1.57\t255.255.255.0\t192.168.1.1";
    struct Case {
        const char* setup;
        std::string getipJoined;
        int statusJoining;
        int statusJoined;
    };
    // Names are compared with case, so 'homenet' ends like an unknown network, with status 3,
    // while a wrong password for a known one ends with 2. In the last row, switching to SOFTAP
    // after the configuration stops the station, and the status is 0 at both instants.
    const Case cases[] = {
        {"", "nil", 0, 0},
        {"wifi.sta.config('HomeNet', 'wrong')", "nil", 1, 2},
        {"wifi.sta.config('Nowhere', 'secret123')", "nil", 1, 3},
        {"wifi.sta.config('homenet', 'secret123')", "nil", 1, 3},
        {"wifi.sta.config('HomeNet', 'secret123')", address, 1, 5},
        {"wifi.sta.config({ssid = 'HomeNet', pwd = 'secret123'})", address, 1, 5},
        {"wifi.sta.config('CafeGuest', '')", address, 1, 5},
        {"wifi.sta.config('HomeNet', 'secret123') wifi.setmode(wifi.SOFTAP)", "nil", 0, 0},
    };
    const auto joinTime = ModuleConfig{}.connectDelay;
    for (const auto& [setup, getipJoined, statusJoining, statusJoined] : cases) {
        SCOPED_TRACE(setup);
        Console c;
        c.feed(setup);
        // Checks both sides of the boundary: with the default of 3000 ms, the station is still
        // joining at 2999 ms and the outcome shows at exactly 3000 ms. Failed joins also keep
        // status 1 until then.
        c.clock.advance(joinTime - 1ms);
        EXPECT_EQ(c.feed("print(wifi.sta.getip())"), "nil\r\n> ");
        EXPECT_EQ(c.feed("print(wifi.sta.status())"), std::to_string(statusJoining) + "\r\n> ");
        c.clock.advance(1ms);
        EXPECT_EQ(c.feed("print(wifi.sta.getip())"), getipJoined + "\r\n> ");
        EXPECT_EQ(c.feed("print(wifi.sta.status())"), std::to_string(statusJoined) + "\r\n> ");
    }
}

TEST(LuaConsoleWifi, JoiningTakesTheConfiguredTimeAndStartsAgainWithEachConfiguration)
{
    ModuleConfig defaults;
    // Pins the default itself; a test that takes its waiting time from ModuleConfig would pass
    // with any value.
    EXPECT_EQ(defaults.connectDelay, 3000ms);
    for (const auto delay : {0ms, 500ms, 3000ms}) {
        SCOPED_TRACE(delay.count());
        ModuleConfig config;
        config.connectDelay = delay;
        Console c(config);
        c.feed("wifi.sta.config('HomeNet', 'secret123')");
        // With no delay there is no instant before the join ends, and advancing by delay - 1ms
        // would turn the clock back.
        if (delay > 0ms) {
            c.clock.advance(delay - 1ms);
            EXPECT_EQ(c.feed("print(wifi.sta.getip(), wifi.sta.status() == wifi.STA_CONNECTING)"), "nil\ttrue\r\n> ");
            c.clock.advance(1ms);
        }
        EXPECT_EQ(c.feed("print(wifi.sta.getip())"), "192.168.1.57\t255.255.255.0\t192.168.1.1\r\n> ");

        // A new configuration leaves the network and joins again.
        c.feed("wifi.sta.config('CafeGuest', '')");
        if (delay > 0ms) {
            EXPECT_EQ(c.feed("print(wifi.sta.getip())"), "nil\r\n> ");
        }
        // The full delay is needed again, counted from the second configuration; the time spent on
        // the first join does not shorten it.
        c.clock.advance(delay);
        EXPECT_EQ(c.feed("print(wifi.sta.getip())"), "192.168.1.57\t255.255.255.0\t192.168.1.1\r\n> ");
    }
}

TEST(LuaConsoleWifi, GetipDuringTheJoinIsLoggedAsSuch)
{
    Console c;
    c.feed("wifi.sta.config('HomeNet', 'secret123')");
    // The clock has not moved since the configuration, so the default delay is still running when
    // the address is asked for.
    c.feed("print(wifi.sta.getip())");
    EXPECT_NE(c.logText.str().find("sta.getip: still joining, no address yet\n"), std::string::npos) << c.logText.str();
}

TEST(LuaConsoleWifi, ConfigurationCallsAnswerAsTheConfiguredFirmwareAndLogTheExactBytes)
{
    struct Case {
        bool returnsTrue;
        bool positionalPassword;
        std::string chunk;
        std::string answer;
        std::string logLine;
        bool passwordIgnored;
    };
    // The log writes names and passwords as two hex digits per byte, so K is 4b and e is 65. Zero
    // bytes, quotes and bytes above 127 thus stay distinct: the password p\255"w is logged as
    // 70ff2277.
    const std::string kelvara = "ap.config ssid=4b656c76617261 pwd=";
    const std::string password1 = "70617373776f726431";
    const Case cases[] = {
        // The 2015 firmware: nothing is returned, and a password without a key is not read, so
        // the window's SET AP command leaves the access point open.
        {false, false, "print(wifi.sta.config('Home\\0Net', 'p\\255\"w'))", "\r\n> ",
         "sta.config ssid=486f6d65004e6574 pwd=70ff2277\n", false},
        {false, false, "print(wifi.ap.config({ssid = 'Kelvara', pwd = 'password1'}))", "\r\n> ",
         kelvara + password1 + "\n", false},
        {false, false, "print(wifi.ap.config({ssid=\"Kelvara\",\"password1\"}))", "\r\n> ", kelvara + "\n", true},
        {false, true, "print(wifi.ap.config({ssid=\"Kelvara\",\"password1\"}))", "\r\n> ", kelvara + password1 + "\n",
         false},
        // Later firmwares, kinder: true, and t[1] when t.pwd is missing.
        {true, false, "print(wifi.sta.config('HomeNet', 'secret123'))", "true\r\n> ",
         "sta.config ssid=486f6d654e6574 pwd=736563726574313233\n", false},
        {true, false, "print(wifi.ap.config({ssid = 'Kelvara', 'password1'}))", "true\r\n> ", kelvara + "\n", true},
        {true, true, "print(wifi.ap.config({ssid = 'Kelvara', 'password1'}))", "true\r\n> ", kelvara + password1 + "\n",
         false},
        {true, true, "print(wifi.ap.config({ssid = 'Kelvara', pwd = 'password1', 'ignored!'}))", "true\r\n> ",
         kelvara + password1 + "\n", false},
    };
    for (const auto& [returnsTrue, positionalPassword, chunk, answer, logLine, passwordIgnored] : cases) {
        SCOPED_TRACE(chunk + (returnsTrue ? " returning true" : "") + (positionalPassword ? " reading t[1]" : ""));
        ModuleConfig config;
        config.configReturnsTrue = returnsTrue;
        config.apConfigPositionalPassword = positionalPassword;
        Console c(config);
        // print() of a call that returns nothing gives an empty line, where a returned nil would
        // give "nil"; the bare "\r\n> " therefore proves that no value came back.
        EXPECT_EQ(c.feed(chunk), answer);
        const std::string log = c.logText.str();
        // Each expected line includes its newline, so one that ends right after "pwd=" also proves
        // that no password was taken.
        EXPECT_NE(log.find(logLine), std::string::npos) << log;
        // Compares in both directions: the note must appear when a password without a key is
        // ignored and must be absent otherwise, as in the last row, where pwd is given and wins
        // over t[1].
        EXPECT_EQ(log.find("ap.config: the password without a key (t[1]) is ignored; the module reads only t.pwd\n")
                      != std::string::npos,
                  passwordIgnored)
            << log;
    }
}

TEST(LuaConsoleWifi, ConfigurationIsStoredAsLuaPassedIt)
{
    Console c;
    c.feed("wifi.sta.config('Home\\0Net', 'p\\255\"w')");
    // The explicit length of 8 keeps the zero byte and the "Net" after it; built from the bare
    // literal, the string would stop at "Home".
    EXPECT_EQ(c.module.stationSsid(), std::string("Home\0Net", 8));
    EXPECT_EQ(c.module.stationPassword(), "p\xff\"w");
    c.feed("wifi.ap.config({ssid = 'Second', 'by-index-1'})");
    // The default configuration does not read t[1], so the password is empty and nothing stands
    // between the tab and the line end.
    EXPECT_EQ(c.feed("print(wifi.ap.getconfig())"), "Second\t\r\n> ");
    c.feed("wifi.ap.config({ssid = 'Third', pwd = 'password1'})");
    EXPECT_EQ(c.feed("print(wifi.ap.getconfig())"), "Third\tpassword1\r\n> ");
}

TEST(LuaConsoleWifi, RejectsSettingsTheFirmwareRefuses)
{
    struct Case {
        const char* chunk;
        const char* answer;
    };
    const Case cases[] = {
        {"wifi.ap.config({ssid = 'Kelvara', pwd = 'short'})", "stdin:1: pwd:8~64\r\n> "},
        {"wifi.ap.config({pwd = 'password1'})", "stdin:1: ssid: string expected\r\n> "},
        {"wifi.ap.config({ssid = string.rep('s', 33)})", "stdin:1: ssid:<32\r\n> "},
        {"wifi.sta.config(string.rep('s', 33), 'x')", "stdin:1: ssid:<32\r\n> "},
        {"wifi.setmode(7)", "stdin:1: bad argument #1 to 'setmode' (wrong arg range)\r\n> "},
    };
    Console c;
    for (const auto& [chunk, answer] : cases)
        EXPECT_EQ(c.feed(chunk), answer);
    // A refused access point setting must not be logged as if it had been applied, and the mode
    // must still be the 3 it was before setmode(7) failed.
    EXPECT_EQ(c.logText.str().find(" ap.config ssid="), std::string::npos);
    EXPECT_EQ(c.feed("print(wifi.getmode())"), "3\r\n> ");
}

TEST(LuaConsoleWifi, ScanResultsArriveLaterThroughTheCallback)
{
    Console c;
    // The scan answers with the prompt alone; the callback's output comes only when the timer is
    // run.
    EXPECT_EQ(c.feed("wifi.sta.getap(function(t) for ssid, v in pairs(t) do print(ssid, v) end end)"), "> ");
    ASSERT_TRUE(c.console.nextTimer().has_value());

    auto lines = splitLines(c.runTimers());
    // pairs() visits keys in no fixed order, so the lines are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "CafeGuest\t0,-80,aa:bb:cc:dd:ee:02,1",
                         "HomeNet\t3,-67,aa:bb:cc:dd:ee:01,6",
                         "Neighbour's WiFi\t4,-88,aa:bb:cc:dd:ee:03,11",
                     }));
    // A scan is served once: its timer is gone afterwards, and a second run calls nothing.
    EXPECT_FALSE(c.console.nextTimer().has_value());
    EXPECT_EQ(c.runTimers(), "");
}

TEST(LuaConsoleWifi, FailingOrRescanningCallbacksDoNotDisturbTheConsole)
{
    Console c;
    c.feed("wifi.sta.getap(function() error('in callback') end)");
    // No prompt follows the error, since a callback is not a chunk typed at the prompt.
    EXPECT_EQ(c.runTimers(), "stdin:1: in callback\r\n");

    // A callback that scans again is served on the next round, not in a loop.
    c.feed("n = 0 function scan() n = n + 1 wifi.sta.getap(scan) end wifi.sta.getap(scan)");
    // Each round calls scan once, and the scan it asks for waits for the next round, so two rounds
    // leave n at 2. Serving the new scan within the same round would never end.
    c.runTimers();
    c.runTimers();
    EXPECT_EQ(c.feed("print(n)"), "2\r\n> ");

    c.feed("wifi.setmode(wifi.SOFTAP)");
    EXPECT_EQ(c.feed("wifi.sta.getap(print)"), "stdin:1: Can't list ap in SOFTAP mode\r\n> ");
}

TEST(LuaConsoleNode, AnswersFromTheConfiguration)
{
    ModuleConfig config;
    config.chipId = 4242;
    config.flashId = 1;
    config.heap = 12345;
    // With a single file, the listing does not depend on the order in which pairs() visits its
    // keys.
    config.files = {{"a.lua", 10}};
    Console c(config);
    EXPECT_EQ(c.feed("print(node.chipid(), node.flashid(), node.heap())"), "4242\t1\t12345\r\n> ");
    EXPECT_EQ(c.feed("for k, v in pairs(file.list()) do print(k, v) end"), "a.lua\t10\r\n> ");
    EXPECT_EQ(c.feed("file.format() print(next(file.list()))"), "nil\r\n> ");
}

TEST(LuaConsoleNode, RestartGivesAFreshStateButKeepsTheFlash)
{
    Console c;
    c.feed("x = 1 wifi.sta.config('HomeNet', 'secret123') wifi.sta.getap(print)");
    EXPECT_FALSE(c.console.restartRequested());
    // node.restart() only raises the request: the chunk still gets its prompt, and the Lua state
    // lives on until restart() is called from outside.
    EXPECT_EQ(c.feed("node.restart()"), "> ");
    EXPECT_TRUE(c.console.restartRequested());

    // Leaves an unfinished loop waiting. If restart() kept it, the print below would be taken as
    // the loop's body and get no answer.
    c.feed("for i = 1, 2 do");
    c.console.restart();
    EXPECT_FALSE(c.console.restartRequested());
    // The scan started before the restart must not call back into the Lua state that is gone.
    EXPECT_FALSE(c.console.nextTimer().has_value());
    EXPECT_EQ(c.feed("print(x, wifi.sta.getconfig())"), "nil\tHomeNet\tsecret123\t0\tff:ff:ff:ff:ff:ff\r\n> ");
}

TEST(LuaConsoleLog, RecordsExactlyWhatRan)
{
    Console c;
    c.feed("print(1)\r\n");
    c.feed("for i=1,2 do");
    c.feed(" end");
    c.feed("print(1))");
    const std::string log = c.logText.str();
    // The count is of raw bytes, 8 for print(1) and 2 for its line end, although the log shows
    // \r\n in escaped form. The gathered chunk below counts 12 + 4 = 16.
    EXPECT_NE(log.find("chunk 10 bytes: |print(1)\\r\\n|"), std::string::npos) << log;
    EXPECT_NE(log.find("chunk 16 bytes: |for i=1,2 do end|"), std::string::npos) << log;
    EXPECT_NE(log.find("rejected chunk: |print(1))|"), std::string::npos) << log;
}

TEST(LuaConsoleLog, SaysThatAModuleWouldHaveRunEachBlockOfAGatheredChunkOnItsOwn)
{
    struct Case {
        std::vector<std::string> blocks;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {{"print(1)"}, {}},
        {{"for i=1,2 do", " end"},
         {"incomplete chunk kept for more input; a module would have run this block on its own: |for i=1,2 do|",
          "chunk gathered from 2 blocks; a module would have run each block on its own",
          "chunk 16 bytes: |for i=1,2 do end|"}},
        {{"for i=1,2 d", "o", " end"},
         {"a module would have run this block on its own: |for i=1,2 d|",
          "a module would have run this block on its own: |o|",
          "chunk gathered from 3 blocks; a module would have run each block on its own",
          "chunk 16 bytes: |for i=1,2 do end|"}},
        // Input dropped with its chunk does not count towards the next one.
        {{"x = (", "1))", "print(2)"},
         {"a module would have run this block on its own: |x = (|", "rejected chunk: |x = (1))|",
          "chunk 8 bytes: |print(2)|"}},
    };
    for (const auto& [blocks, notes] : cases) {
        SCOPED_TRACE(blocks.front());
        Console c;
        for (const auto& block : blocks)
            c.feed(block);
        const std::string log = c.logText.str();
        std::size_t at = 0;
        for (const auto& note : notes) {
            // Each search starts where the last note was found, so the notes must appear in the
            // order given. The start is not moved past the match, so two equal notes in a row
            // would both match the same place.
            at = log.find(note, at);
            ASSERT_NE(at, std::string::npos) << "missing in order: " << note << "\n" << log;
        }
        if (blocks.size() == 1) {
            EXPECT_EQ(log.find("a module would have run"), std::string::npos) << log;
        }
        // In the table the "chunk gathered" note stands just before the final one, so its presence
        // there tells whether the log may contain it at all. In the last case that place holds the
        // rejected chunk, so print(2) must be logged as a chunk from a single block.
        const bool gathered = notes.size() > 1 && notes[notes.size() - 2].starts_with("chunk gathered");
        EXPECT_EQ(log.find("chunk gathered") != std::string::npos, gathered) << log;
    }
}

} // namespace
