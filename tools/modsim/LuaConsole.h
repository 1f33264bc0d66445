#pragma once

#include "ModuleState.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;
struct lua_Debug;
class EventLog;

// The module's Lua prompt, without any socket: bytes go in through feed(),
// everything the module would answer comes out through the Output callback.
// Input may arrive in arbitrary pieces and without line ends; a chunk runs
// as soon as the bytes collected so far compile.
class LuaConsole {
public:
    using Clock = std::chrono::steady_clock;
    using Output = std::function<void(std::string_view)>;
    // Where the module reads the time; tests hand in a clock they move themselves.
    using Now = std::function<Clock::time_point()>;

    static constexpr std::string_view Prompt = "> ";
    static constexpr long DefaultInstructionBudget = 10'000'000;
    static constexpr std::size_t MemoryLimit = 32u << 20;
    static constexpr std::size_t MaxPendingInput = 64u << 10;
    // Lua 5.1 patterns recurse once per pattern item and have no depth limit.
    static constexpr std::size_t MaxPatternLength = 2048;

    LuaConsole(ModuleState& module, Output output, EventLog* log = nullptr, Now now = &Clock::now);
    ~LuaConsole();
    LuaConsole(const LuaConsole&) = delete;
    LuaConsole& operator=(const LuaConsole&) = delete;

    void feed(std::string_view bytes);
    void discardInput()
    {
        buffer_.clear();
        bufferedBlocks_ = 0;
        owedLineEnd_ = LineEnd::None;
    }
    std::size_t pendingInput() const { return buffer_.size(); }

    // node.restart() only asks; whoever owns the connection decides when.
    bool restartRequested() const { return restartRequested_; }
    // A fresh interpreter: globals, pending input and scan callbacks are gone.
    void restart();

    std::optional<Clock::time_point> nextTimer() const;
    void runDueTimers(Clock::time_point now);

    void setInstructionBudget(long budget) { budget_ = budget; }

private:
    struct StateCloser {
        void operator()(lua_State* L) const;
    };
    enum class LineEnd { None, LineFeed, Any };
    struct ScanTimer {
        Clock::time_point due;
        int callbackRef;
    };

    void openState();
    void runBuffer(std::string_view block);
    void clearBuffer();
    bool callProtected(int nargs, int nresults);
    bool cpcallProtected(int (*fn)(lua_State*), void* ud);
    void beginBudget();
    void endBudget();
    void reportError();
    void reclaimMemory();
    // What wifi.sta.config() and wifi.ap.config() return: nothing, or true.
    int pushConfigResult(lua_State* L) const;
    void write(std::string_view text);
    void writeLine(std::string_view text);

    static LuaConsole& from(lua_State* L);
    static void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize);
    static void countHook(lua_State* L, lua_Debug* ar);
    static int openLibraries(lua_State* L);
    static int deliverScan(lua_State* L);

    static int luaPrint(lua_State* L);
    static int luaLoadstring(lua_State* L);
    static int luaLoad(lua_State* L);
    static int luaGuardPattern(lua_State* L);
    static int luaStringRep(lua_State* L);

    static int luaWifiSetmode(lua_State* L);
    static int luaWifiGetmode(lua_State* L);
    static int luaStaConfig(lua_State* L);
    static int luaStaGetconfig(lua_State* L);
    static int luaStaGetip(lua_State* L);
    static int luaStaStatus(lua_State* L);
    static int luaStaGetap(lua_State* L);
    static int luaApConfig(lua_State* L);
    static int luaApGetconfig(lua_State* L);
    static int luaApGetip(lua_State* L);
    static int luaNodeHeap(lua_State* L);
    static int luaNodeChipid(lua_State* L);
    static int luaNodeFlashid(lua_State* L);
    static int luaNodeRestart(lua_State* L);
    static int luaFileList(lua_State* L);
    static int luaFileFormat(lua_State* L);

    ModuleState& module_;
    Output output_;
    EventLog* log_;
    Now now_;
    std::string buffer_;
    // Received blocks gathered into the pending chunk so far.
    int bufferedBlocks_ = 0;
    std::size_t memoryUsed_ = 0;
    long budget_ = DefaultInstructionBudget;
    long instructionsUsed_ = 0;
    bool budgetExceeded_ = false;
    bool restartRequested_ = false;
    LineEnd owedLineEnd_ = LineEnd::None;
    std::vector<ScanTimer> timers_;
    // Last member: the state is closed while the allocator's bookkeeping above still exists.
    std::unique_ptr<lua_State, StateCloser> state_;
};
