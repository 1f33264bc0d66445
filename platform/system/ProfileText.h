#pragma once
// The text of a profile (INI) file, apart from any file: one section line "[name]", then
// "key=value" lines. Section and key names match without regard to letter case; blanks around
// names and values are not part of them; a value in matching double or single quotes loses the
// quotes; lines starting with ";" are comments. Only the first section of a name counts. Values
// are bytes: nothing here decodes or alters them. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

// The value stored under Key in the first section named Section; nothing when either is missing.
std::optional<std::string_view> FindProfileValue(std::string_view Text, std::string_view Section, std::string_view Key);

// The line, without its line end, that stores Value under Key so that it reads back unchanged:
// the value is cut at its first line break (a line feed, or a carriage return and line feed; a
// lone carriage return is kept), and quoted when blanks at either end or quotes around it would
// otherwise be lost on reading.
std::string FormatKeyLine(std::string_view Key, std::string_view Value);

// Old with KeyLine ("key=value", no line end) put in place of the line of that key in the first
// section named Section, or after the section's last line that is not blank, or in a new section
// at the end. Every other byte of Old stays; new lines end as the first line of Old does (CR LF
// when Old has no line end).
std::string SpliceKey(std::string_view Old, std::string_view Section, std::string_view KeyLine);
