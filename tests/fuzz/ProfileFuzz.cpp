// The profile routines on whatever a settings file may hold. The input is split at the first two
// zero bytes into the file's old contents, the address and the port. Checks: decoding the old
// contents and encoding them again gives them back; splicing a key line
// in replaces at most one line of the old text and leaves every other byte; splicing it in again
// changes nothing; writing never fails on a writable file; what is written reads back unchanged,
// byte for byte (cut at a line break and to 2047 bytes); a key of another section reads the same
// before and after.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Profile.h"
#include "ProfileEncoding.h"
#include "ProfileText.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// What reads back of Value: its first line, its characters where the file holds UTF-16, at most
// 2047 bytes.
std::string Expected(std::string value, bool unicode)
{
    const size_t lineFeed = value.find('\n');
    if (lineFeed != std::string::npos)
        value.resize(lineFeed > 0 && value[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed);
    if (unicode) value = Utf16ToUtf8(Utf8ToUtf16(value));
    return value.substr(0, 2047);
}

// What New took away from Old: the bytes between their common beginning and common end.
std::string Removed(const std::string& Old, const std::string& New)
{
    const size_t limit = std::min(Old.size(), New.size());
    size_t head = 0;
    while (head < limit && Old[head] == New[head]) ++head;
    size_t tail = 0;
    while (tail < limit - head && Old[Old.size() - 1 - tail] == New[New.size() - 1 - tail]) ++tail;
    return Old.substr(head, Old.size() - head - tail);
}

void CheckSplice(const std::string& old, const std::string& value)
{
    const std::string line = FormatKeyLine("Edit1", value);
    const std::string spliced = SpliceKey(old, "Edits", line);
    const std::string removed = Removed(old, spliced);
    const size_t lineEnd = removed.find('\n');
    Check(lineEnd == std::string::npos || lineEnd + 1 == removed.size());
    Check(SpliceKey(spliced, "Edits", line) == spliced);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const std::string path = "/tmp/kelvara-profile-fuzz-" + std::to_string(::getpid()) + ".ini";
    const std::string input(reinterpret_cast<const char*>(Data), Size);
    const size_t first = input.find('\0');
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    const std::string old = input.substr(0, first);
    const std::string address = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string port = second == std::string::npos ? "23" : input.substr(second + 1);

    CheckSplice(old, address);
    const DecodedProfile decoded = DecodeProfile(old);
    const bool halfCharacter = decoded.Encoding == ProfileEncoding::Utf16Le && old.size() % 2 != 0;
    Check(halfCharacter || EncodeProfile(decoded.Encoding, decoded.Text) == old);
    const bool unicode = decoded.Encoding == ProfileEncoding::Utf16Le;

    std::ofstream(path, std::ios::binary | std::ios::trunc) << old;
    const std::string otherBefore = GetPrivateProfileString("Other", "Key", "<none>", 2048, path);

    Check(WritePrivateProfileString("Edits", "Edit1", address, path));
    Check(WritePrivateProfileString("Edits", "Edit2", port, path));
    Check(GetPrivateProfileString("Edits", "Edit1", "<none>", 2048, path) == Expected(address, unicode));
    Check(GetPrivateProfileString("Edits", "Edit2", "<none>", 2048, path) == Expected(port, unicode));
    Check(GetPrivateProfileString("Other", "Key", "<none>", 2048, path) == otherBefore);
    return 0;
}
