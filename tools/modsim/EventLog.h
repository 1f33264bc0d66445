#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// Timestamped record of what the simulator received, sent and ran, one
// event per line. Disabled unless given a stream or a file.
class EventLog {
public:
    EventLog() = default;
    explicit EventLog(std::ostream& out) : out_(&out) {}

    // "-" logs to stderr. Throws std::runtime_error if the file cannot be opened.
    void open(const std::string& path);
    bool enabled() const { return out_ != nullptr; }

    void received(std::string_view bytes);
    void sent(std::string_view bytes);
    void chunk(std::string_view source);
    void note(std::string_view text);

    // "de ad 0a" style when spaced, "dead0a" otherwise.
    static std::string hex(std::string_view bytes, bool spaced = false);
    // Printable ASCII stays, \\ \r \n \t are escaped, everything else is \xHH.
    static std::string escape(std::string_view bytes);

private:
    void line(std::string_view text);

    std::unique_ptr<std::ofstream> file_;
    std::ostream* out_ = nullptr;
};
