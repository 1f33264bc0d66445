/*
 * Turns the program's output, which arrives in arbitrary pieces, into lines. Pieces gather in
 * pending_ until a line feed completes one, and WaitForLine draws on NextLine, so both consume the
 * same stream.
 */
#include "ProbeProcess.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

void PrintTo(const EndRequest& Request, std::ostream* Out) { *Out << Request.Name; }

std::optional<std::string> ProbeProcess::NextLine(std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    for (;;) {
        // Looked for before the time is checked, so a buffered line is returned even with no time
        // left: "window\r\nbo" gives "window" and keeps "bo".
        if (const size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !ReadSome(left)) return std::nullopt;
    }
}

bool ProbeProcess::WaitForLine(const std::string& Line, std::chrono::milliseconds Timeout)
{
    // One deadline covers all skipped lines, and those are gone for later waits.
    const auto deadline = Clock::now() + Timeout;
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto line = NextLine(left);
        if (!line) return false;
        if (*line == Line) return true;
    }
    return false;
}

std::string ProbeProcess::Stderr() const
{
    std::ifstream in(errorFile_, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}
