#include "SerialConsole.h"

#include "EventLog.h"

#include <utility>

SerialConsole::SerialConsole(int firmware, Output output, EventLog* log)
    : firmware_(firmware == 0 ? 2015 : firmware), output_(std::move(output)), log_(log)
{
}

void SerialConsole::print(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\n' && !lastWasCr_)
            out += '\r';
        out += c;
        lastWasCr_ = c == '\r';
    }
    if (output_)
        output_(out);
}

void SerialConsole::boot()
{
    line_.clear();
    lastEnd_ = 0;
    // The ROM's boot lines at 74880 bit/s, as a line at the console's speed reads them.
    print(std::string_view("\xe0\x1c\x00\x9e\x8c\xf2\x6e\x0c\x8c\xfc\x60\x82", 12));
    switch (firmware_) {
    case 2015: print("\nNodeMCU 0.9.6 build 20150704  powered by Lua 5.1.4\n"); break;
    case 2017:
        print(
            "\nNodeMCU 2.1.0 build created on 2017-08-24 09:30\n"
            "\tbranch: master\n\tmodules: file,net,node,tmr,uart,wifi\n"
            " build built on: 2017-08-24 09:30\n powered by Lua 5.1.4 on SDK 2.1.0(116b762)\n");
        break;
    default:
        print(
            "\nNodeMCU 3.0.0.0 built on nodemcu-build.com provided by frightanic.com\n"
            "\tbranch: release\n\tmodules: file,net,node,tmr,uart,wifi\n"
            " build 2020-12-29 19:22 powered by Lua 5.1.4 on SDK 3.0.1-dev(fce080e)\n");
        break;
    }
    print(LuaConsole::Prompt);
}

void SerialConsole::feed(std::string_view burst)
{
    for (std::size_t i = 0; i < burst.size(); ++i) {
        const char c = burst[i];
        const bool lineEnd = c == '\r' || c == '\n';
        if (lineEnd && lastEnd_ != 0 && lastEnd_ != c && line_.empty()) {
            // the second half of a CR LF or LF CR that came in a read of its own
            lastEnd_ = 0;
            continue;
        }
        lastEnd_ = 0;
        if (!lineEnd) {
            print(std::string_view(&c, 1));
            line_ += c;
            if (line_.size() < MaxLine)
                continue;
            if (log_)
                log_->note("line of 255 bytes without its end: run as it stands");
        } else {
            print("\n");
            const bool more = i + 1 < burst.size();
            if (firmware_ < 2016) {
                // 2015's console takes the byte after a CR along with it, whatever it is; an LF
                // in a later read is a line end of its own.
                if (c == '\r' && more)
                    ++i;
            } else if (more && (burst[i + 1] == '\r' || burst[i + 1] == '\n') && burst[i + 1] != c) {
                ++i;
            } else {
                lastEnd_ = c;
            }
        }
        runLine();
        if (firmware_ < 2018 && i + 1 < burst.size()) {
            if (log_)
                log_->note("rest of the burst dropped, as firmware before 2018 does: |"
                           + EventLog::escape(burst.substr(i + 1)) + "|");
            return;
        }
    }
}

void SerialConsole::runLine()
{
    const std::string line = std::exchange(line_, {});
    if (lua_ == nullptr)
        return;
    lua_->feed(line + "\n");
    if (lua_->pendingInput() != 0)
        print(ChunkPrompt);
}
