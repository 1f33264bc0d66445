// libFuzzer entry: arbitrary client bytes, cut into arbitrary blocks, go
// through the telnet filter into the Lua console.
#include "LuaConsole.h"
#include "ModuleState.h"
#include "TelnetFilter.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first input byte sets the block size, from 1 to 16: a byte of 37 gives 37 % 16 + 1 = 6.
    // The + 1 also keeps pos moving in the loop below.
    const std::size_t block = data[0] % 16 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    ModuleState module;
    std::size_t produced = 0;
    LuaConsole console(module, [&](std::string_view text) { produced += text.size(); });
    console.setInstructionBudget(200'000);
    TelnetFilter telnet;
    std::vector<TelnetFilter::Event> events;

    for (std::size_t pos = 0; pos < input.size(); pos += block) {
        console.feed(telnet.feed(input.substr(pos, block), events));
        // The request stays raised until restart() is called, so it is served here, between two
        // blocks.
        if (console.restartRequested()) console.restart();
    }
    // Looks an hour ahead, so callbacks the input scheduled within that time run too.
    console.runDueTimers(LuaConsole::Clock::now() + std::chrono::hours(1));
    return 0;
}
