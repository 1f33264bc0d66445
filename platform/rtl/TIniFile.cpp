/*
 * Passes each read and write straight to a profile routine for the remembered file, turning a
 * failed write into an exception.
 */
#include "TIniFile.h"

#include "Profile.h"

namespace {
// One byte goes to the terminator, leaving 2047 for text.
constexpr size_t kReadBuffer = 2048;
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default) const
{
    return GetPrivateProfileString(Section, Ident, Default, kReadBuffer, fileName_);
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value)
{
    if (!WritePrivateProfileString(Section, Ident, Value, fileName_))
        throw EIniFileException("Unable to write to " + fileName_);
}

ProfileLock TIniFile::Lock() const { return ProfileLock(fileName_); }
