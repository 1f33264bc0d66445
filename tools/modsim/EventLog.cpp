/*
 * Formats simulator events as text and writes each as one timestamped, flushed line to stderr, a
 * file or a caller's stream. The event methods build their text only while out_ is set, then pass
 * it to line(), which relies on that check and uses out_ without testing it. Raw bytes go through
 * hex() and escape(), so a line feed in the data cannot split an entry.
 */
#include "EventLog.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <stdexcept>

void EventLog::open(const std::string& path)
{
    if (path == "-") {
        // Closes a file opened earlier; out_ moves on to stderr at once, so it does not keep
        // pointing at the closed stream.
        file_.reset();
        out_ = &std::cerr;
        return;
    }
    // Opened in a local first: if this throws, file_ and out_ still hold the earlier target.
    // Append mode keeps the entries of former runs.
    auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::app);
    if (!*file)
        throw std::runtime_error("cannot open log file " + path);
    file_ = std::move(file);
    out_ = file_.get();
}

void EventLog::received(std::string_view bytes)
{
    if (out_)
        line("recv " + std::to_string(bytes.size()) + " bytes: " + hex(bytes, true) + " |" + escape(bytes) + "|");
}

void EventLog::sent(std::string_view bytes)
{
    if (out_)
        line("sent " + std::to_string(bytes.size()) + " bytes: " + hex(bytes, true) + " |" + escape(bytes) + "|");
}

void EventLog::chunk(std::string_view source)
{
    if (out_)
        line("chunk " + std::to_string(source.size()) + " bytes: |" + escape(source) + "|");
}

void EventLog::note(std::string_view text)
{
    if (out_)
        line(text);
}

std::string EventLog::hex(std::string_view bytes, bool spaced)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // char may be signed; without the cast, byte E9 would give a negative index into digits.
        const auto b = static_cast<unsigned char>(c);
        if (spaced && !out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0xf];
    }
    return out;
}

std::string EventLog::escape(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b >= 0x20 && b < 0x7f) {
                out += c;
            } else {
                out += "\\x";
                out += hex(std::string_view(&c, 1));
            }
        }
    }
    return out;
}

void EventLog::line(std::string_view text)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    char stamp[40];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    // strftime wrote n characters, and the milliseconds go right behind them, padded to three
    // digits: 7 ms gives ".007 ".
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d ", static_cast<int>(millis));
    *out_ << stamp << text << '\n';
    out_->flush();
}
