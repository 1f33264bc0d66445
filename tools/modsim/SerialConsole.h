#pragma once

#include "LuaConsole.h"

#include <functional>
#include <string>
#include <string_view>

class EventLog;

// The module's serial console in front of its Lua prompt, without any device: what one read of
// the line brought goes in through feed(), the echo, the answers and the prompts come out
// through the Output callback. A line runs when its line end arrives and not before; the
// firmware's year decides which line ends count and whether the rest of a burst survives.
class SerialConsole {
public:
    using Output = std::function<void(std::string_view)>;

    // The longest line the console keeps; a longer one runs as it stands at that length.
    static constexpr std::size_t MaxLine = 255;
    static constexpr std::string_view ChunkPrompt = ">> ";

    // firmware: 2015, 2017, 2020 (0 counts as 2015).
    SerialConsole(int firmware, Output output, EventLog* log = nullptr);

    // What the Lua prompt prints goes through here: each LF as CR LF.
    void print(std::string_view text);
    // Binds the Lua prompt whose chunks the lines go to.
    void attach(LuaConsole& lua) { lua_ = &lua; }

    // One read of the line.
    void feed(std::string_view burst);
    // The boot: the ROM's lines at 74880 bit/s (noise at the console's speed), the banner, the
    // prompt. Input waiting for its line end is gone.
    void boot();

    // The console's speed for the firmware's year.
    int speed() const { return firmware_ < 2016 ? 9600 : 115200; }

private:
    void runLine();

    int firmware_;
    Output output_;
    EventLog* log_;
    LuaConsole* lua_ = nullptr;
    std::string line_;
    // The line end that ended the last line, so that its partner (LF after CR, CR after LF)
    // does not end an empty line.
    char lastEnd_ = 0;
    bool lastWasCr_ = false;
};
