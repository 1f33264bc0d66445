#include "Profile.h"

#ifdef _WIN32
#include "win32/ProfileFileCalls.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// A kelvara.ini this large is not one the program wrote; it is read as if absent.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The section a line opens, if it is a section line.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view value = Trim(trimmed.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return KeyLine{Trim(trimmed.substr(0, eq)), value};
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize) {
        std::string data;
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0 && data.size() <= size_t(kMaxFileSize))
            data.append(chunk, size_t(n));
        if (n == 0) content = std::move(data);
    }
    ::close(fd);
    return content;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, nl + 1));
        text.remove_prefix(nl + 1);
    }
    return lines;
}

#ifndef _WIN32
bool RenameOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
#endif

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

// Writes Content to a new file beside Path and renames it over Path.
bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode)
{
    const size_t slash = path.find_last_of(kPathSeparators);
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = dir + (slash == std::string::npos ? "/" : "") + ".kelvara-ini-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = RenameOver(temp, path);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

std::string GetPrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Default,
                                    size_t BufferSize, const std::string& Path)
{
    const size_t limit = BufferSize == 0 ? 0 : BufferSize - 1;
    const auto cut = [limit](std::string_view s) { return std::string(s.substr(0, std::min(s.size(), limit))); };
    const std::optional<std::string> content = ReadWholeFile(Path);
    if (!content) return cut(Default);
    bool inSection = false;
    for (std::string_view line : SplitLines(*content)) {
        if (auto section = SectionOf(line)) {
            if (inSection) break; // only the first section of that name counts
            inSection = SameName(*section, Section);
            continue;
        }
        if (!inSection) continue;
        if (auto key = KeyOf(line); key && SameName(key->key, Key)) return cut(key->value);
    }
    return cut(Default);
}

bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path)
{
    Value = Value.substr(0, Value.find_first_of("\r\n"));
    // Blanks at either end, or quotes around the whole value, would be lost on reading: quoting
    // the value keeps them.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const bool quote = !Value.empty() && (blank(Value.front()) || blank(Value.back()) ||
                                          (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') &&
                                           Value.back() == Value.front()));
    const std::string stored = quote ? "\"" + std::string(Value) + "\"" : std::string(Value);

    mode_t mode = 0644;
    struct stat st {};
    if (::stat(Path.c_str(), &st) == 0) {
        // A file without any write permission counts as read-only, also for root.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(Path.c_str(), W_OK) != 0) return false;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }
    std::string old;
    if (S_ISREG(st.st_mode)) {
        auto content = ReadWholeFile(Path);
        if (!content) return false;
        old = std::move(*content);
    }

    const std::string keyLine = std::string(Key) + "=" + stored + "\r\n";
    std::vector<std::string_view> lines = SplitLines(old);
    std::string out;
    out.reserve(old.size() + keyLine.size() + Section.size() + 4);

    bool inSection = false;
    size_t lastInSection = 0; // index after the last non-blank line of the wanted section
    std::optional<size_t> sectionEnd;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto section = SectionOf(lines[i])) {
            if (inSection) sectionEnd = lastInSection;
            inSection = !sectionEnd && SameName(*section, Section);
            if (inSection) lastInSection = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (!Trim(lines[i]).empty()) lastInSection = i + 1;
        if (auto key = KeyOf(lines[i]); key && SameName(key->key, Key)) {
            for (size_t j = 0; j < lines.size(); ++j) out.append(j == i ? std::string_view(keyLine) : lines[j]);
            return ReplaceFile(Path, out, mode);
        }
    }
    if (inSection && !sectionEnd) sectionEnd = lastInSection;

    if (sectionEnd) {
        for (size_t j = 0; j < lines.size(); ++j) {
            if (j == *sectionEnd) out.append(keyLine);
            out.append(lines[j]);
            if (j + 1 == *sectionEnd && !lines[j].empty() && lines[j].back() != '\n') out.append("\r\n");
        }
        if (*sectionEnd == lines.size()) out.append(keyLine);
    } else {
        out = old;
        if (!out.empty() && out.back() != '\n') out.append("\r\n");
        out.append("[").append(Section).append("]\r\n").append(keyLine);
    }
    return ReplaceFile(Path, out, mode);
}
