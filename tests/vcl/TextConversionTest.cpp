// Text between 8-bit strings and the toolkit's strings: what the boxes show of each byte string,
// and that every byte string comes back unchanged.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "TextConversion.h"

namespace {

// One row of the table below: bytes goes in, shown is the UTF-16 expected from it, and name labels
// a failure.
struct Conversion {
    const char* name;
    std::string bytes;
    std::u16string shown;
};

TEST(TextConversion, ValidUtf8ShowsAsItsCharactersAndEveryOtherByteAsAPrivateUseCodePoint)
{
    // A byte that is not part of valid UTF-8 is shown as U+EF00 plus its value, so E9 becomes
    // U+EFE9 and 80 becomes U+EF80. The UTF-8 form of U+EF80 itself, EE BE 80, must therefore be
    // shown byte by byte: shown as one character it would come back as the single byte 80.
    const Conversion kCases[] = {
        {"empty", "", u""},
        {"ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "\xc3\xa9", u"\u00e9"},
        {"three bytes", "\xe2\x82\xac", u"\u20ac"},
        {"four bytes", "\xf0\x9f\x93\xb6", u"\U0001F4F6"},
        {"Latin-1 byte", "Caf\xe9", u"Caf\uefe9"},
        {"lone continuation byte", "\x80", u"\uef80"},
        {"two-byte character cut", "a\xd0", u"a\uefd0"},
        {"three-byte character cut", "\xe2\x82", u"\uefe2\uef82"},
        {"overlong slash", "\xc0\xaf", u"\uefc0\uefaf"},
        {"overlong three bytes", "\xe0\x80\xaf", u"\uefe0\uef80\uefaf"},
        {"surrogate", "\xed\xa0\x80", u"\uefed\uefa0\uef80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ueff4\uef90\uef80\uef80"},
        {"byte FF", "\xff", u"\uefff"},
        {"valid after invalid", "\xff\xc3\xa9", u"\uefff\u00e9"},
        {"the block that stands for bytes, met as UTF-8", "\xee\xbe\x80", u"\uefee\uefbe\uef80"},
        {"just below that block", "\xee\xbd\xbf", u"\uef7f"},
        {"just above that block", "\xef\x80\x80", u"\uf000"},
    };
    for (const Conversion& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString shown = ToQString(c.bytes);
        // Building the string with its size, not up to a terminator, keeps the NUL row honest:
        // three code units are compared, not one.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(shown.utf16()), size_t(shown.size())), c.shown);
        EXPECT_EQ(FromQString(shown), c.bytes);
    }
}

TEST(TextConversion, TypedCharactersBecomeTheirUtf8)
{
    EXPECT_EQ(FromQString(QString::fromUtf8("Caf\xc3\xa9 \xd0\x9f \xf0\x9f\x93\xb6")),
              "Caf\xc3\xa9 \xd0\x9f \xf0\x9f\x93\xb6");
    // A lone surrogate has no bytes of its own: it goes out as the replacement character.
    EXPECT_EQ(FromQString(QString(QChar(char16_t(0xD800)))), "\xef\xbf\xbd");
}

TEST(TextConversion, AnyByteStringComesBackUnchanged)
{
    // The fixed seed repeats the same 20000 strings on each run, so a failure can be reproduced.
    // Length 0 is among the possible draws.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
    for (int i = 0; i < 20000; ++i) {
        std::string bytes(size_t(length(random)), '\0');
        for (char& b : bytes) b = char(byte(random));
        ASSERT_EQ(FromQString(ToQString(bytes)), bytes);
    }
}

} // namespace
