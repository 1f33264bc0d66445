/*
 * Finds and replaces single lines in INI text without building a model of it. FindProfileValue and
 * SpliceKey walk the lines with ForEachLine and classify them with the same SectionOf and KeyOf,
 * so a write changes the very line a read would find. FormatKeyLine makes the line that SpliceKey
 * puts in, and its quoting has to mirror what KeyOf strips. Parsed names and values are views into
 * the caller's text, which must outlive them.
 */
#include "ProfileText.h"

#include <algorithm>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Only A to Z are folded, whatever the locale; bytes of other letters must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The section a line opens, if it is a section line.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    // The first closing bracket ends the name and the rest of the line is ignored: "[a] x" opens
    // section a.
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

bool IsQuoted(std::string_view value)
{
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

std::optional<KeyValue> KeyOf(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    // Splitting at the first equals sign lets a value contain more of them: "k=a=b" gives the
    // value "a=b".
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view value = Trim(trimmed.substr(eq + 1));
    // Just one outer pair goes, and nothing is trimmed afterwards, so blanks inside the quotes
    // survive.
    if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
    return KeyValue{Trim(trimmed.substr(0, eq)), value};
}

// Calls Visit(line, offset of the line) for each line, its line end included, until Visit
// returns false.
template <typename Visitor> void ForEachLine(std::string_view text, Visitor&& Visit)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!Visit(text.substr(pos, next - pos), pos)) return;
        pos = next;
    }
}

std::string_view LineEndOf(std::string_view text)
{
    const size_t nl = text.find('\n');
    return nl != std::string_view::npos && (nl == 0 || text[nl - 1] != '\r') ? "\n" : "\r\n";
}

} // namespace

std::optional<std::string_view> FindProfileValue(std::string_view Text, std::string_view Section, std::string_view Key)
{
    std::optional<std::string_view> found;
    bool inSection = false;
    ForEachLine(Text, [&](std::string_view line, size_t) {
        if (const auto section = SectionOf(line)) {
            // The next section line ends the search, even if it repeats the name, and the result
            // stays empty.
            if (inSection) return false;
            inSection = SameName(*section, Section);
            return true;
        }
        if (!inSection) return true;
        if (const auto key = KeyOf(line); key && SameName(key->key, Key)) {
            found = key->value;
            return false;
        }
        return true;
    });
    return found;
}

std::string FormatKeyLine(std::string_view Key, std::string_view Value)
{
    // A lone carriage return ends no line (ForEachLine), so it stays part of the value.
    const size_t lineFeed = Value.find('\n');
    if (lineFeed != std::string_view::npos)
        Value = Value.substr(0, lineFeed > 0 && Value[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    // KeyOf trims blanks and then drops one pair of quotes, so such values get an extra pair: "x"
    // with its own quotes is stored as ""x"" and reads back with them. The empty check must come
    // first, as front() and back() need a character.
    const bool quote = !Value.empty() && (blank(Value.front()) || blank(Value.back()) || IsQuoted(Value));
    std::string line(Key);
    line += '=';
    if (quote) line += '"';
    line += Value;
    if (quote) line += '"';
    return line;
}

std::string SpliceKey(std::string_view Old, std::string_view Section, std::string_view KeyLine)
{
    const std::string_view key = Trim(KeyLine.substr(0, KeyLine.find('=')));
    const std::string_view lineEnd = LineEndOf(Old);
    // Keeps Old up to cut and from resume on, with the new line between: equal offsets insert,
    // different ones replace what lies between them.
    const auto joined = [&](size_t cut, size_t resume) {
        // Needed when Old's last line has no line end: adding y=2 to "[a]\nx=1" cuts at 7, after
        // the 1, and without the extra line end would give "x=1y=2".
        const bool endPrevious = cut > 0 && Old[cut - 1] != '\n';
        std::string text;
        text.reserve(Old.size() + KeyLine.size() + 2 * lineEnd.size());
        text.append(Old.substr(0, cut));
        if (endPrevious) text.append(lineEnd);
        text.append(KeyLine).append(lineEnd).append(Old.substr(resume));
        return text;
    };

    std::optional<size_t> keyAt, keyEnd;
    std::optional<size_t> insertAt; // after the section's last line that is not blank
    bool inSection = false;
    ForEachLine(Old, [&](std::string_view line, size_t at) {
        if (const auto section = SectionOf(line)) {
            if (inSection) return false;
            inSection = SameName(*section, Section);
            // Covers a section without keys: the new line goes right below its header.
            if (inSection) insertAt = at + line.size();
            return true;
        }
        if (!inSection) return true;
        if (const auto found = KeyOf(line); found && SameName(found->key, key)) {
            keyAt = at;
            keyEnd = at + line.size();
            return false;
        }
        // Comment lines move the insertion point too, but trailing blank lines do not, so the gap
        // before the next section stays below the new key.
        if (!Trim(line).empty()) insertAt = at + line.size();
        return true;
    });

    if (keyAt) return joined(*keyAt, *keyEnd);
    if (insertAt) return joined(*insertAt, *insertAt);
    std::string text(Old);
    if (!text.empty() && text.back() != '\n') text.append(lineEnd);
    text.append("[").append(Section).append("]").append(lineEnd);
    return text.append(KeyLine).append(lineEnd);
}
