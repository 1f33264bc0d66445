#include "Profile.h"

#include <algorithm>
#include <optional>

#include "ProfileEncoding.h"
#include "ProfileFileOps.h"
#include "ProfileText.h"
#include "SystemCodePage.h"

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

// The caller's text as the decoded file holds it: UTF-8 in a UTF-16 file, otherwise as it stands.
std::string InFile(ProfileEncoding encoding, std::string_view text)
{
    return encoding == ProfileEncoding::Utf16Le ? CodePageToUtf8(text) : std::string(text);
}

std::string FromFile(ProfileEncoding encoding, std::string_view text)
{
    return encoding == ProfileEncoding::Utf16Le ? Utf8ToCodePage(text) : std::string(text);
}

} // namespace

std::string GetPrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Default,
                                    size_t BufferSize, const std::string& Path)
{
    const size_t limit = BufferSize == 0 ? 0 : BufferSize - 1;
    std::string result(Default);
    if (const std::optional<std::string> bytes = ProfileFileOps::System().Read(Path)) {
        const DecodedProfile file = DecodeProfile(*bytes);
        const std::optional<std::string_view> value =
            FindProfileValue(file.Text, InFile(file.Encoding, Section), InFile(file.Encoding, Key));
        if (value) result = FromFile(file.Encoding, *value);
    }
    result.resize(std::min(result.size(), limit));
    return result;
}

bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path)
{
    return WritePrivateProfileString(Section, Key, Value, Path, ProfileFileOps::System());
}

bool WritePrivateProfileString(std::string_view Section, std::string_view Key, std::string_view Value,
                               const std::string& Path, const ProfileFileOps& Files)
{
    const std::optional<ProfileFileOps::Target> file = Files.FindWritable(Path);
    if (!file) return false;
    const std::optional<std::string> old = ReadOld(Files, *file);
    if (!old) return false;
    const DecodedProfile decoded = DecodeProfile(*old);
    const std::string keyLine = FormatKeyLine(InFile(decoded.Encoding, Key), InFile(decoded.Encoding, Value));
    const std::string text = SpliceKey(decoded.Text, InFile(decoded.Encoding, Section), keyLine);
    return Store(Files, *file, *old, EncodeProfile(decoded.Encoding, text));
}
