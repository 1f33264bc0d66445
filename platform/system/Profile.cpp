#include "Profile.h"

#include <algorithm>
#include <optional>

#include "ProfileFileOps.h"
#include "ProfileText.h"

namespace {

// The file's text as it stands; the empty text for a file still to be made.
std::optional<std::string> ReadOld(const ProfileFileOps& files, const ProfileFileOps::Target& file)
{
    if (!file.Exists) return std::string();
    return files.Read(file.Path);
}

// One step when the system allows it, in place when only the file itself can be written. An
// in-place write that fails part way would leave the front of the new text over the old: the old
// text goes back, so that the file holds the one or the other.
bool Store(const ProfileFileOps& files, const ProfileFileOps::Target& file, std::string_view old, std::string_view text)
{
    if (files.Replace(file, text)) return true;
    if (!file.Exists) return false;
    if (files.Overwrite(file, text)) return true;
    (void)files.Overwrite(file, old); // the failure is reported whether or not this works
    return false;
}

} // namespace

std::string GetPrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Default,
                                    size_t BufferSize, const std::string& Path)
{
    const size_t limit = BufferSize == 0 ? 0 : BufferSize - 1;
    const std::optional<std::string> text = ProfileFileOps::System().Read(Path);
    const std::optional<std::string_view> value = text ? FindProfileValue(*text, Section, Key) : std::nullopt;
    const std::string_view result = value.value_or(Default);
    return std::string(result.substr(0, std::min(result.size(), limit)));
}

bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path)
{
    return WritePrivateProfileString(Section, Key, Value, Path, ProfileFileOps::System());
}

bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path, const ProfileFileOps& Files)
{
    const std::string keyLine = FormatKeyLine(Key, Value);
    const std::optional<ProfileFileOps::Target> file = Files.FindWritable(Path);
    if (!file) return false;
    const std::optional<std::string> old = ReadOld(Files, *file);
    if (!old) return false;
    return Store(Files, *file, *old, SpliceKey(*old, Section, keyLine));
}
