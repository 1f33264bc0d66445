#pragma once
// Profile (INI) file routines: one section line "[name]", then "key=value" lines. Section and key
// names match without regard to letter case; blanks around names and values are not part of them;
// a value in matching double or single quotes loses the quotes; lines starting with ";" are
// comments. Any thread, but not two writers on one file at once.

#include <cstddef>
#include <string>
#include <string_view>

// Reads Key of Section from the file at Path. Returns Default when the file, the section or the
// key is missing or the file cannot be read. The value comes back cut to BufferSize - 1 bytes, as
// through a buffer of BufferSize bytes with its terminating zero.
std::string GetPrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Default,
                                    size_t BufferSize, const std::string& Path);

// Sets Key of Section to Value, creating the file, the section and the key as needed; every other
// line stays as it was. The file is replaced in one step (a new file beside it, then a rename), so
// a failure leaves the old file whole. A value is one line: it is cut at its first line break.
// Returns false when the file could not be written.
bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path);
