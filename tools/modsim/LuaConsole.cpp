/*
 * Simulates a module's Lua prompt: blocks of bytes come in, are gathered into chunks, compiled and
 * run, and output, errors and the prompt leave through one callback. feed() appends to buffer_,
 * and runBuffer() either keeps an incomplete chunk for the next block or runs it through
 * callProtected(), which sets an instruction budget and reports errors. The Lua functions find
 * their console through from() and act on the shared module state. Scan callbacks wait in timers_
 * until the owner calls runDueTimers().
 */
#include "LuaConsole.h"

#include "EventLog.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

// Functions called from Lua must not keep C++ objects with destructors alive
// across a Lua call that can raise an error: Lua 5.1 unwinds with longjmp.

namespace {

// The budget is checked once per this many VM instructions, so a chunk can overrun it by part of
// an interval.
constexpr int HookInterval = 1000;

// Leaves what Lua's own load functions return: the compiled function, or nil and a message. The
// return value is the number of results.
int loadText(lua_State* L, const char* text, std::size_t len, const char* chunkname)
{
    // Precompiled bytecode is not verified by Lua 5.1 and could crash the host.
    if (len > 0 && text[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushliteral(L, "binary chunks are not accepted");
        return 2;
    }
    if (luaL_loadbuffer(L, text, len, chunkname) == 0)
        return 1;
    // luaL_loadbuffer left the message on top; nil is moved beneath it so that the results come in
    // the order nil, message.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The compiler only sees the bytes so far, so a chunk cut inside a token
// ("for i=1,2 d|o") fails on that token although the rest would fix it.
// Such an error is not final while the last token can still grow.
bool lastTokenMayGrow(std::string_view source, std::string_view message)
{
    if (source.empty())
        return false;
    // Only letters, digits and characters that begin or continue a longer token count: "=" may
    // become "==", while ")" is complete and its error is final.
    const auto last = static_cast<unsigned char>(source.back());
    if (std::isalnum(last) == 0 && std::string_view("_[=<>~.-").find(static_cast<char>(last)) == std::string_view::npos)
        return false;
    constexpr std::string_view near = " near '";
    const auto pos = message.rfind(near);
    if (pos == std::string_view::npos || !message.ends_with('\''))
        return false;
    // Cuts out the quoted token at the end of the message. For the source "for i=1,2 d" the
    // message ends in near 'd', the token is "d" and the source ends with it, so more input may
    // help. An error earlier in the source usually names a token that is not at its end.
    const auto token = message.substr(pos + near.size(), message.size() - pos - near.size() - 1);
    return !token.empty() && source.ends_with(token);
}

// Expects the target table on top of the stack and leaves it there; it is at -2 once the value is
// pushed.
void setInteger(lua_State* L, const char* name, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

} // namespace

// Closing the state frees its blocks through allocate(), which updates memoryUsed_, so the console
// must still be alive here.
void LuaConsole::StateCloser::operator()(lua_State* L) const
{
    lua_close(L);
}

LuaConsole::LuaConsole(ModuleState& module, Output output, EventLog* log, Now now)
    : module_(module), output_(std::move(output)), log_(log), now_(std::move(now))
{
    openState();
}

LuaConsole::~LuaConsole() = default;

// openState() gave this as the allocator's user data. Coroutines share the allocator of their
// state, so the lookup works from them too. The console must stay at the same address while the
// state lives.
LuaConsole& LuaConsole::from(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<LuaConsole*>(ud);
}

// Lua's allocator, which also keeps memoryUsed_ as the sum of live block sizes. It relies on Lua
// 5.1 passing the exact old size, and 0 for a new block.
void* LuaConsole::allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize)
{
    auto* self = static_cast<LuaConsole*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        self->memoryUsed_ -= osize;
        return nullptr;
    }
    // Only growth can be refused, as Lua counts on shrinking to succeed. With 100 bytes growing to
    // 300, the total less 100 plus 300 must stay within the limit. On nullptr Lua raises a memory
    // error and the old block stays valid and counted.
    if (nsize > osize && self->memoryUsed_ - osize + nsize > MemoryLimit)
        return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p != nullptr)
        self->memoryUsed_ = self->memoryUsed_ - osize + nsize;
    return p;
}

void LuaConsole::openState()
{
    // The old state goes first, so that its memory is taken off memoryUsed_ before the new one
    // draws on the same limit.
    state_.reset();
    state_.reset(lua_newstate(&LuaConsole::allocate, this));
    if (!state_)
        throw std::bad_alloc();
    // Library setup allocates and can raise errors; the protected call turns them into a status
    // instead of a Lua panic, which would end the process.
    if (lua_cpcall(state_.get(), &LuaConsole::openLibraries, nullptr) != 0)
        throw std::runtime_error("cannot set up the Lua state");
}

void LuaConsole::restart()
{
    // The callback references in timers_ are slots in the old state's registry and mean nothing in
    // the new one. This must not be called from a function running in Lua, since openState()
    // closes that state.
    timers_.clear();
    discardInput();
    restartRequested_ = false;
    openState();
    if (log_)
        log_->note("module restarted with a fresh Lua state");
}

int LuaConsole::openLibraries(lua_State* L)
{
    static const struct {
        lua_CFunction open;
        const char* name;
    } libraries[] = {
        {luaopen_base, ""},
        {luaopen_table, LUA_TABLIBNAME},
        {luaopen_string, LUA_STRLIBNAME},
        {luaopen_math, LUA_MATHLIBNAME},
    };
    // Each opener runs through lua_call with its library name as argument, as Lua 5.1 expects. The
    // io, os, package and debug libraries are left out, so chunks have no such tables.
    for (const auto& lib : libraries) {
        lua_pushcfunction(L, lib.open);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }

    // newproxy is gone because a __gc handler runs with hooks off, out of reach of the budget.
    static const char* const removed[] = {"dofile", "loadfile", "newproxy"};
    for (const char* name : removed) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // These replace functions that luaopen_base has just registered, so they must come after the
    // loop above.
    lua_register(L, "print", luaPrint);
    lua_register(L, "loadstring", luaLoadstring);
    lua_register(L, "load", luaLoad);

    lua_getglobal(L, LUA_STRLIBNAME);
    static const char* const patternFunctions[] = {"find", "match", "gmatch", "gsub"};
    for (const char* name : patternFunctions) {
        lua_getfield(L, -1, name);
        // The closure takes the original function off the stack as its upvalue 1, which
        // luaGuardPattern calls. The library table is then back at -2 for the setfield.
        lua_pushcclosure(L, luaGuardPattern, 1);
        lua_setfield(L, -2, name);
    }
    lua_pushcfunction(L, luaStringRep);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);

    static const luaL_Reg wifi[] = {
        {"setmode", luaWifiSetmode},
        {"getmode", luaWifiGetmode},
        {nullptr, nullptr},
    };
    static const luaL_Reg sta[] = {
        {"config", luaStaConfig}, {"getconfig", luaStaGetconfig}, {"getip", luaStaGetip},
        {"status", luaStaStatus}, {"getap", luaStaGetap},         {nullptr, nullptr},
    };
    static const luaL_Reg ap[] = {
        {"config", luaApConfig},
        {"getconfig", luaApGetconfig},
        {"getip", luaApGetip},
        {nullptr, nullptr},
    };
    static const luaL_Reg node[] = {
        {"heap", luaNodeHeap},       {"chipid", luaNodeChipid}, {"flashid", luaNodeFlashid},
        {"restart", luaNodeRestart}, {nullptr, nullptr},
    };
    static const luaL_Reg file[] = {
        {"list", luaFileList},
        {"format", luaFileFormat},
        {nullptr, nullptr},
    };

    // luaL_register leaves the wifi table on the stack, where the constants and the sta and ap
    // tables are added before it is popped. With a null name it fills the table already on top.
    luaL_register(L, "wifi", wifi);
    setInteger(L, "NULLMODE", ModuleState::NullMode);
    setInteger(L, "STATION", ModuleState::Station);
    setInteger(L, "SOFTAP", ModuleState::SoftAp);
    setInteger(L, "STATIONAP", ModuleState::StationAp);
    setInteger(L, "STA_IDLE", ModuleState::StaIdle);
    setInteger(L, "STA_CONNECTING", ModuleState::StaConnecting);
    setInteger(L, "STA_WRONGPWD", ModuleState::StaWrongPassword);
    setInteger(L, "STA_APNOTFOUND", ModuleState::StaApNotFound);
    setInteger(L, "STA_FAIL", 4);
    setInteger(L, "STA_GOTIP", ModuleState::StaGotIp);
    lua_newtable(L);
    luaL_register(L, nullptr, sta);
    lua_setfield(L, -2, "sta");
    lua_newtable(L);
    luaL_register(L, nullptr, ap);
    lua_setfield(L, -2, "ap");
    lua_pop(L, 1);

    luaL_register(L, "node", node);
    lua_pop(L, 1);
    luaL_register(L, "file", file);
    lua_pop(L, 1);
    return 0;
}

// Takes one received block of any size. Line ends owed by the previous chunk are stripped, the
// rest joins buffer_, and runBuffer() decides whether that is now a whole chunk.
void LuaConsole::feed(std::string_view bytes)
{
    // A chunk that ran before its line end arrived owns that line end; it must
    // not come back as an empty chunk and a second prompt.
    const LineEnd owed = std::exchange(owedLineEnd_, LineEnd::None);
    // After "print(1)" ran without a line end, a following "\r\n" is dropped whole. If only "\r"
    // arrives, it is dropped and a line feed is still owed, so a "\n" in the next block goes too.
    if (owed != LineEnd::None && !bytes.empty()) {
        if (bytes.front() == '\n') {
            bytes.remove_prefix(1);
        } else if (owed == LineEnd::Any && bytes.front() == '\r') {
            bytes.remove_prefix(1);
            owedLineEnd_ = LineEnd::LineFeed;
            if (!bytes.empty() && bytes.front() == '\n') {
                bytes.remove_prefix(1);
                owedLineEnd_ = LineEnd::None;
            }
        }
    } else if (owed != LineEnd::None) {
        // An empty block settles nothing, so the debt taken by the exchange is put back.
        owedLineEnd_ = owed;
    }
    if (bytes.empty())
        return;
    buffer_.append(bytes);
    ++bufferedBlocks_;
    if (buffer_.size() > MaxPendingInput) {
        clearBuffer();
        if (log_)
            log_->note("input too long, discarded");
        writeLine("stdin: input too long, discarded");
        write(Prompt);
        return;
    }
    runBuffer(bytes);
}

void LuaConsole::clearBuffer()
{
    buffer_.clear();
    bufferedBlocks_ = 0;
}

// Needs a non-empty buffer_, which feed() ensures. The block is the newest piece and serves only
// the log; what is compiled is the whole buffer.
void LuaConsole::runBuffer(std::string_view block)
{
    lua_State* L = state_.get();
    const int top = lua_gettop(L);
    // "print(1)\n" owes nothing, "print(1)\r" may be followed by a line feed, and "print(1)" by
    // any line end. Worked out now because the buffer is cleared before the chunk runs.
    owedLineEnd_ = buffer_.back() == '\n' ? LineEnd::None : buffer_.back() == '\r' ? LineEnd::LineFeed : LineEnd::Any;

    if (buffer_.front() == LUA_SIGNATURE[0]) {
        if (log_)
            log_->note("rejected binary chunk: |" + EventLog::escape(buffer_) + "|");
        clearBuffer();
        writeLine("stdin: binary chunks are not accepted");
        write(Prompt);
        return;
    }

    // "=expr" prints the values of expr, as at the firmware's own prompt.
    const bool showResults = buffer_.front() == '=';
    // "=1,2" is compiled as "return 1,2", so its values stay on the stack to be printed. The
    // leading "=" in the chunk name makes Lua use the rest as it stands, and messages start with
    // "stdin:1:".
    const std::string source = showResults ? "return " + buffer_.substr(1) : buffer_;
    const int status = luaL_loadbuffer(L, source.data(), source.size(), "=stdin");
    if (status == LUA_ERRSYNTAX) {
        std::size_t len = 0;
        const char* msg = lua_tolstring(L, -1, &len);
        const std::string_view message(msg, len);
        if (message.ends_with("'<eof>'") || lastTokenMayGrow(source, message)) {
            // Kept so that a command cut by TCP still runs; a module would not wait for the rest.
            if (log_)
                log_->note("incomplete chunk kept for more input; a module would have run this block on its own: |"
                           + EventLog::escape(block) + "|");
            // Nothing has run, so the next line end belongs to the source: it may separate two
            // tokens or lie within a long string.
            owedLineEnd_ = LineEnd::None;
            lua_settop(L, top);
            return;
        }
    }
    // Final syntax errors arrive here, and also a failure to get memory for compiling. The buffer
    // is dropped, so the next block starts a new chunk.
    if (status != 0) {
        if (log_)
            log_->note("rejected chunk: |" + EventLog::escape(buffer_) + "|");
        clearBuffer();
        reportError();
        lua_settop(L, top);
        reclaimMemory();
        write(Prompt);
        return;
    }

    if (log_) {
        if (bufferedBlocks_ > 1)
            log_->note("chunk gathered from " + std::to_string(bufferedBlocks_)
                       + " blocks; a module would have run each block on its own");
        log_->chunk(buffer_);
    }
    // The compiled function no longer needs the text. Clearing it before the call means a failing
    // chunk is not run again with the next block.
    clearBuffer();
    // luaPrint goes below the results. With top 0, "=1,2" leaves two values, the insert makes
    // three, and 3 - 0 - 1 gives two arguments. Printing is a protected call with a new budget,
    // because a __tostring handler can run code of the chunk. Without results only the prompt
    // follows.
    if (callProtected(0, showResults ? LUA_MULTRET : 0) && lua_gettop(L) > top && lua_checkstack(L, 1)) {
        lua_pushcfunction(L, luaPrint);
        lua_insert(L, top + 1);
        callProtected(lua_gettop(L) - top - 1, 0);
    }
    lua_settop(L, top);
    // Comes after the stack is reset, since values still on it could not be collected.
    reclaimMemory();
    write(Prompt);
}

void LuaConsole::reclaimMemory()
{
    // A chunk that stopped the collector and filled the heap would leave no
    // room to compile the next one, not even collectgarbage("restart").
    if (memoryUsed_ > MemoryLimit / 2)
        lua_gc(state_.get(), LUA_GCCOLLECT, 0);
}

// Starts counting anew for one protected call. Coroutines created meanwhile inherit the hook, and
// endBudget() clears it only on the main thread, so countHook() can also be called from a
// coroutine kept from an earlier chunk.
void LuaConsole::beginBudget()
{
    instructionsUsed_ = 0;
    budgetExceeded_ = false;
    lua_sethook(state_.get(), countHook, LUA_MASKCOUNT, HookInterval);
}

void LuaConsole::endBudget()
{
    lua_sethook(state_.get(), nullptr, 0, 0);
}

void LuaConsole::countHook(lua_State* L, lua_Debug*)
{
    auto& self = from(L);
    if (!self.budgetExceeded_) {
        // Coroutines have hooks of their own; they all draw on one budget.
        self.instructionsUsed_ += lua_gethookcount(L);
        // gethookcount gives the interval of the running thread, normally 1000 but 1 for a
        // coroutine that was stopped before, so the sum fits both.
        if (self.instructionsUsed_ < self.budget_)
            return;
        self.budgetExceeded_ = true;
    }
    // From now on every instruction fails, so a pcall inside the chunk cannot swallow the stop.
    lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "instruction budget exceeded");
}

// Expects the function and its nargs arguments on top of the stack. On success the results take
// their place; on failure the error has been reported and popped, and nothing is left.
bool LuaConsole::callProtected(int nargs, int nresults)
{
    beginBudget();
    const int status = lua_pcall(state_.get(), nargs, nresults, 0);
    endBudget();
    if (status == 0)
        return true;
    reportError();
    return false;
}

// Like callProtected(), but for a C function, which receives ud as its only argument. Its results
// are discarded, and memory errors while it prepares its own call are caught too.
bool LuaConsole::cpcallProtected(int (*fn)(lua_State*), void* ud)
{
    beginBudget();
    const int status = lua_cpcall(state_.get(), fn, ud);
    endBudget();
    if (status == 0)
        return true;
    reportError();
    return false;
}

// Pops the error value on top of the stack. It runs outside protected calls, so it avoids Lua
// operations that could raise an error of their own.
void LuaConsole::reportError()
{
    lua_State* L = state_.get();
    std::string message;
    switch (lua_type(L, -1)) {
    case LUA_TSTRING: {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        // Copied before the pop, after which Lua may free the string.
        message.assign(s, len);
        break;
    }
    // lua_tolstring would turn the number into a new Lua string, and that allocation can fail;
    // formatting into a local buffer cannot raise a Lua error.
    case LUA_TNUMBER: {
        char buf[LUAI_MAXNUMBER2STR];
        std::snprintf(buf, sizeof buf, LUA_NUMBER_FMT, lua_tonumber(L, -1));
        message = buf;
        break;
    }
    default: message = "(error object is not a string)";
    }
    lua_pop(L, 1);
    if (log_)
        log_->note("error: " + EventLog::escape(message));
    writeLine(message);
}

void LuaConsole::write(std::string_view text)
{
    if (output_)
        output_(text);
}

void LuaConsole::writeLine(std::string_view text)
{
    std::string line(text);
    line += "\r\n";
    write(line);
}

// Tells the caller when runDueTimers() next has work, or nullopt if no scan is waiting. The list
// is unsorted, hence the search.
std::optional<LuaConsole::Clock::time_point> LuaConsole::nextTimer() const
{
    if (timers_.empty())
        return std::nullopt;
    return std::min_element(timers_.begin(), timers_.end(),
                            [](const ScanTimer& a, const ScanTimer& b) { return a.due < b.due; })
        ->due;
}

void LuaConsole::runDueTimers(Clock::time_point now)
{
    // Only timers due now; a callback that starts another scan waits for the next round.
    std::vector<ScanTimer> due;
    // Due timers move to a list of their own before any callback runs, because luaStaGetap()
    // appends to timers_ and would invalidate an iteration over it.
    std::erase_if(timers_, [&](const ScanTimer& t) {
        if (t.due > now)
            return false;
        due.push_back(t);
        return true;
    });
    // Earliest first; the stable sort leaves scans due at the same moment in the order they were
    // requested.
    std::stable_sort(due.begin(), due.end(), [](const ScanTimer& a, const ScanTimer& b) { return a.due < b.due; });
    for (auto& timer : due) {
        if (log_)
            log_->note("delivering wifi.sta.getap result");
        cpcallProtected(&LuaConsole::deliverScan, &timer.callbackRef);
        reclaimMemory();
    }
}

int LuaConsole::deliverScan(lua_State* L)
{
    auto& self = from(L);
    const int ref = *static_cast<int*>(lua_touserdata(L, 1));
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // Released before the call, so a callback that raises an error does not leak its registry
    // slot. The function itself stays alive on the stack.
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    lua_newtable(L);
    // Builds a table from ssid to "authmode,rssi,bssid,channel"; the values 3, -60 and 6 give
    // "3,-60,", the bssid and ",6". Networks with the same ssid share a key, so the last one
    // remains.
    for (const auto& net : self.module_.config().networks) {
        lua_pushlstring(L, net.ssid.data(), net.ssid.size());
        lua_pushfstring(L, "%d,%d,%s,%d", net.authmode, net.rssi, net.bssid.c_str(), net.channel);
        lua_settable(L, -3);
    }
    lua_call(L, 1, 0);
    return 0;
}

// print(1, "a") sends "1\ta\r\n" in a single write after all arguments have been converted, so an
// error in tostring sends nothing of the line.
int LuaConsole::luaPrint(lua_State* L)
{
    const int n = lua_gettop(L);
    // Sits at index n + 1, below whatever the buffer keeps on the stack. The loop uses absolute
    // indexes because the buffer may add pieces while it grows.
    lua_getglobal(L, "tostring");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            luaL_addchar(&b, '\t');
        lua_pushvalue(L, n + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        luaL_addvalue(&b);
    }
    luaL_addlstring(&b, "\r\n", 2);
    luaL_pushresult(&b);
    std::size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    from(L).write(std::string_view(text, len));
    return 0;
}

int LuaConsole::luaLoadstring(lua_State* L)
{
    std::size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    const char* chunkname = luaL_optstring(L, 2, text);
    return loadText(L, text, len, chunkname);
}

int LuaConsole::luaLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkname = luaL_optstring(L, 2, "=(load)");
    // Fixes the layout: reader at 1, name or nil at 2, and the text gathered so far at 3.
    lua_settop(L, 2);
    lua_pushliteral(L, "");
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        // nil, no result at all or an empty string ends the input, as with Lua's own load. The
        // whole text is joined before compiling, so loadText() sees its first byte even if the
        // reader returns single characters.
        if (lua_isnil(L, -1) || (lua_isstring(L, -1) && lua_objlen(L, -1) == 0)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            return luaL_error(L, "reader function must return a string");
        lua_concat(L, 2);
    }
    std::size_t len = 0;
    const char* text = lua_tolstring(L, 3, &len);
    return loadText(L, text, len, chunkname);
}

// Stands in for the string functions that take a pattern as argument 2. Matching runs inside one C
// call, where the count hook does not fire, so the length of the pattern is limited beforehand.
int LuaConsole::luaGuardPattern(lua_State* L)
{
    std::size_t len = 0;
    if (lua_type(L, 2) == LUA_TSTRING)
        lua_tolstring(L, 2, &len);
    if (len > MaxPatternLength)
        return luaL_error(L, "pattern too complex");
    lua_pushvalue(L, lua_upvalueindex(1));
    // The original goes below the arguments, so the call takes gettop - 1 of them. Afterwards only
    // its results are on the stack, and gettop is their number.
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Repeats in C, out of reach of the count hook, so the size is checked before any copying.
int LuaConsole::luaStringRep(lua_State* L)
{
    std::size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const lua_Number n = luaL_checknumber(L, 2);
    // Written as a negation so that NaN also gives the empty string. Ruling out length 0 here
    // keeps the division below valid.
    if (!(n >= 1) || len == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Dividing the limit avoids the overflow that n * len could have, and bounds n before the
    // cast. A fraction is cut: 2.7 gives two copies.
    if (n > static_cast<lua_Number>(MemoryLimit / len)) // NOLINT(bugprone-integer-division): the whole count is wanted
        return luaL_error(L, "resulting string too large");
    const auto count = static_cast<std::size_t>(n);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (std::size_t i = 0; i < count; ++i)
        luaL_addlstring(&b, s, len);
    luaL_pushresult(&b);
    return 1;
}

int LuaConsole::luaWifiSetmode(lua_State* L)
{
    auto& self = from(L);
    const lua_Number mode = luaL_checknumber(L, 1);
    // The range is tested on the number itself, because converting NaN or a huge value to int is
    // undefined. A fraction is cut, so 2.5 asks for mode 2.
    if (!(mode >= 0 && mode <= 3) || !self.module_.setMode(static_cast<int>(mode)))
        return luaL_argerror(L, 1, "wrong arg range");
    if (self.log_)
        self.log_->note("wifi.setmode " + std::to_string(self.module_.mode()));
    lua_pushinteger(L, self.module_.mode());
    return 1;
}

int LuaConsole::luaWifiGetmode(lua_State* L)
{
    lua_pushinteger(L, from(L).module_.mode());
    return 1;
}

int LuaConsole::luaStaConfig(lua_State* L)
{
    auto& self = from(L);
    std::size_t ssidLen = 0;
    std::size_t pwdLen = 0;
    const char* ssid = nullptr;
    const char* pwd = "";
    // Firmware from August 2017 on takes only the table form, earlier firmware only the string
    // form; without a year the simulator takes both.
    const int firmware = self.module_.config().firmware;
    if (firmware >= 2017 && !lua_istable(L, 1))
        return luaL_argerror(L, 1, "config table not found!");
    // With a year before 2017 a table falls through to the string form, where luaL_checklstring
    // refuses it.
    if (lua_istable(L, 1) && (firmware == 0 || firmware >= 2017)) {
        lua_getfield(L, 1, "ssid");
        lua_getfield(L, 1, "pwd");
        if (lua_type(L, -2) != LUA_TSTRING)
            return luaL_error(L, "ssid: string expected");
        // ssid and pwd point into strings owned by Lua; they stay valid because the values remain
        // on the stack until the function returns.
        ssid = lua_tolstring(L, -2, &ssidLen);
        if (!lua_isnil(L, -1)) {
            if (lua_type(L, -1) != LUA_TSTRING)
                return luaL_error(L, "pwd: string expected");
            pwd = lua_tolstring(L, -1, &pwdLen);
        }
    } else {
        ssid = luaL_checklstring(L, 1, &ssidLen);
        pwd = luaL_optlstring(L, 2, "", &pwdLen);
    }
    // Only firmware from 2017 on has the lower bound: a password of 7 bytes fails there and passes
    // on earlier firmware. An empty one is accepted by both.
    if (firmware >= 2017 && pwdLen != 0 && (pwdLen < 8 || pwdLen > 64))
        return luaL_argerror(L, 1, "pwd: length:0 or 8-64");
    if (ssidLen > 32)
        return luaL_error(L, "ssid:<32");
    if (pwdLen > 64)
        return luaL_error(L, "pwd:<64");

    // Views have no destructors to skip. The std::string copies are made only below, after the
    // last check that can raise an error.
    const std::string_view ssidBytes(ssid, ssidLen);
    const std::string_view pwdBytes(pwd, pwdLen);
    self.module_.configureStation(std::string(ssidBytes), std::string(pwdBytes), self.now_());
    if (self.log_)
        self.log_->note("sta.config ssid=" + EventLog::hex(ssidBytes) + " pwd=" + EventLog::hex(pwdBytes));
    return self.pushConfigResult(L);
}

// Returns the number of Lua results, for the config functions to pass on: one true, or none if the
// configuration says so.
int LuaConsole::pushConfigResult(lua_State* L) const
{
    if (!module_.config().configReturnsTrue)
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int LuaConsole::luaStaGetconfig(lua_State* L)
{
    const auto& module = from(L).module_;
    lua_pushlstring(L, module.stationSsid().data(), module.stationSsid().size());
    lua_pushlstring(L, module.stationPassword().data(), module.stationPassword().size());
    lua_pushinteger(L, 0);
    lua_pushliteral(L, "ff:ff:ff:ff:ff:ff");
    return 4;
}

// Returns address, netmask and gateway once the station has its address, and a single nil in any
// other status.
int LuaConsole::luaStaGetip(lua_State* L)
{
    auto& self = from(L);
    const auto& module = self.module_;
    const auto status = module.stationStatus(self.now_());
    if (status != ModuleState::StaGotIp) {
        if (status == ModuleState::StaConnecting && self.log_)
            self.log_->note("sta.getip: still joining, no address yet");
        lua_pushnil(L);
        return 1;
    }
    const auto& config = module.config();
    lua_pushstring(L, config.stationIp.c_str());
    lua_pushstring(L, config.stationNetmask.c_str());
    lua_pushstring(L, config.stationGateway.c_str());
    return 3;
}

int LuaConsole::luaStaStatus(lua_State* L)
{
    auto& self = from(L);
    lua_pushinteger(L, self.module_.stationStatus(self.now_()));
    return 1;
}

int LuaConsole::luaStaGetap(lua_State* L)
{
    auto& self = from(L);
    // The callback is the last argument, whatever comes before it. Without arguments index 1 is
    // checked, which raises the usual type error.
    const int callback = std::max(lua_gettop(L), 1);
    luaL_checktype(L, callback, LUA_TFUNCTION);
    if (self.module_.mode() == ModuleState::SoftAp || self.module_.mode() == ModuleState::NullMode)
        return luaL_error(L, "Can't list ap in SOFTAP mode");
    lua_pushvalue(L, callback);
    // The registry reference keeps the callback from being collected until deliverScan() releases
    // it. It is taken after the checks, so a refused call leaves no reference behind.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    self.timers_.push_back(ScanTimer{self.now_() + self.module_.config().scanDelay, ref});
    return 0;
}

int LuaConsole::luaApConfig(lua_State* L)
{
    auto& self = from(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    // Drops extra arguments so that ssid lands at index 2 and pwd at index 3, the positions used
    // from here on.
    lua_settop(L, 1);
    lua_getfield(L, 1, "ssid");
    lua_getfield(L, 1, "pwd");
    // Without t.pwd, t[1] takes its place at index 3. If the configuration does not allow that, it
    // is noted and replaced by nil, which counts as an empty password.
    if (lua_isnil(L, 3)) {
        lua_pop(L, 1);
        lua_rawgeti(L, 1, 1);
        if (!self.module_.config().apConfigPositionalPassword) {
            if (!lua_isnil(L, 3) && self.log_)
                self.log_->note("ap.config: the password without a key (t[1]) is ignored; the module reads only t.pwd");
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "ssid: string expected");
    std::size_t ssidLen = 0;
    std::size_t pwdLen = 0;
    const char* ssid = lua_tolstring(L, 2, &ssidLen);
    const char* pwd = "";
    if (!lua_isnil(L, 3)) {
        if (lua_type(L, 3) != LUA_TSTRING)
            return luaL_error(L, "pwd: string expected");
        pwd = lua_tolstring(L, 3, &pwdLen);
    }
    // Unlike the station, the access point refuses an empty ssid, and its password must be empty
    // or 8 to 64 bytes whatever the firmware.
    if (ssidLen == 0 || ssidLen > 32)
        return luaL_error(L, "ssid:<32");
    if (pwdLen != 0 && (pwdLen < 8 || pwdLen > 64))
        return luaL_error(L, "pwd:8~64");

    const std::string_view ssidBytes(ssid, ssidLen);
    const std::string_view pwdBytes(pwd, pwdLen);
    self.module_.configureAccessPoint(std::string(ssidBytes), std::string(pwdBytes));
    if (self.log_)
        self.log_->note("ap.config ssid=" + EventLog::hex(ssidBytes) + " pwd=" + EventLog::hex(pwdBytes));
    return self.pushConfigResult(L);
}

int LuaConsole::luaApGetconfig(lua_State* L)
{
    const auto& module = from(L).module_;
    lua_pushlstring(L, module.accessPointSsid().data(), module.accessPointSsid().size());
    lua_pushlstring(L, module.accessPointPassword().data(), module.accessPointPassword().size());
    return 2;
}

int LuaConsole::luaApGetip(lua_State* L)
{
    // Tested as a bit, so a combined mode that contains the SoftAp bit has an address too.
    if ((from(L).module_.mode() & ModuleState::SoftAp) == 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushliteral(L, "192.168.4.1");
    lua_pushliteral(L, "255.255.255.0");
    lua_pushliteral(L, "192.168.4.1");
    return 3;
}

int LuaConsole::luaNodeHeap(lua_State* L)
{
    // The configured figure, not what allocate() counts, so it stays the same however much a chunk
    // uses.
    lua_pushinteger(L, from(L).module_.config().heap);
    return 1;
}

int LuaConsole::luaNodeChipid(lua_State* L)
{
    lua_pushnumber(L, from(L).module_.config().chipId);
    return 1;
}

int LuaConsole::luaNodeFlashid(lua_State* L)
{
    lua_pushnumber(L, from(L).module_.config().flashId);
    return 1;
}

int LuaConsole::luaNodeRestart(lua_State* L)
{
    auto& self = from(L);
    // Only sets a flag, because the state cannot be closed while this function runs in it; the
    // rest of the chunk still runs.
    self.restartRequested_ = true;
    if (self.log_)
        self.log_->note("node.restart requested");
    return 0;
}

int LuaConsole::luaFileList(lua_State* L)
{
    lua_newtable(L);
    for (const auto& [name, size] : from(L).module_.files()) {
        // Pushed with its length, so a name containing a NUL stays whole as the key for its size.
        lua_pushlstring(L, name.data(), name.size());
        lua_pushinteger(L, size);
        lua_settable(L, -3);
    }
    return 1;
}

int LuaConsole::luaFileFormat(lua_State* L)
{
    auto& self = from(L);
    self.module_.formatFlash();
    if (self.log_)
        self.log_->note("file.format");
    return 0;
}
