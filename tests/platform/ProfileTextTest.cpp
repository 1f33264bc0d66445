// The profile format apart from any file: each row an old file, the key line to put in, and the
// file that must come out, byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "ProfileText.h"

namespace {

using namespace std::string_literals;

// SpliceKey works on text alone and returns the new text. It gets the section by name but the key
// only as part of the finished line, so the name before "=" decides which line is replaced.
TEST(SpliceKey, PutsTheKeyLineInAndLeavesEveryOtherByte)
{
    // A key that is found is replaced in place; otherwise its line goes behind the last line of
    // the first matching section that is not blank, or into a new section at the end of the file.
    // A last line without its end is completed before anything is put after it. In the row of
    // bytes that are not text, the final \xc3 stays unfinished because the key is replaced further
    // up. The s suffix keeps that literal whole past its leading zero.
    const struct {
        const char* name;
        std::string old;
        std::string keyLine;
        std::string expected;
    } cases[] = {
        {"empty file", "", "Edit1=x", "[Edits]\r\nEdit1=x\r\n"},
        {"another section only", "[Other]\r\nA=1\r\n", "Edit1=x", "[Other]\r\nA=1\r\n[Edits]\r\nEdit1=x\r\n"},
        {"last line without its end", "[Other]\r\nA=1", "Edit1=x", "[Other]\r\nA=1\r\n[Edits]\r\nEdit1=x\r\n"},
        {"line feeds only", "[Other]\nA=1\n", "Edit1=x", "[Other]\nA=1\n[Edits]\nEdit1=x\n"},
        {"key replaced where it stands", "[Edits]\r\nEdit1=old\r\nEdit2=23\r\n", "Edit1=x",
         "[Edits]\r\nEdit1=x\r\nEdit2=23\r\n"},
        {"key replaced, line feeds only", "[Edits]\nEdit1=old\nEdit2=23\n", "Edit1=x", "[Edits]\nEdit1=x\nEdit2=23\n"},
        {"names in any case, blanks around", "[ edits ]\r\n  EDIT1 = old \r\nEdit2=23\r\n", "Edit1=x",
         "[ edits ]\r\nEdit1=x\r\nEdit2=23\r\n"},
        {"new key after the section's last line, blank lines kept", "[Edits]\r\nEdit2=23\r\n\r\n[Other]\r\nA=1\r\n",
         "Edit1=x", "[Edits]\r\nEdit2=23\r\nEdit1=x\r\n\r\n[Other]\r\nA=1\r\n"},
        {"empty section at the end without its line end", "[Edits]", "Edit1=x", "[Edits]\r\nEdit1=x\r\n"},
        {"key on the last line without its end", "[Edits]\r\nEdit1=old", "Edit1=x", "[Edits]\r\nEdit1=x\r\n"},
        {"section's last line without its end", "[Edits]\r\nEdit2=23", "Edit1=x", "[Edits]\r\nEdit2=23\r\nEdit1=x\r\n"},
        {"only the first section of the name", "[Edits]\r\nA=1\r\n[Edits]\r\nEdit1=old\r\n", "Edit1=x",
         "[Edits]\r\nA=1\r\nEdit1=x\r\n[Edits]\r\nEdit1=old\r\n"},
        {"a comment is no key", "[Edits]\r\n;Edit1=old\r\n", "Edit1=x", "[Edits]\r\n;Edit1=old\r\nEdit1=x\r\n"},
        {"a longer name is another key", "[Edits]\r\nEdit10=a\r\n", "Edit1=x", "[Edits]\r\nEdit10=a\r\nEdit1=x\r\n"},
        {"the key of another section stays", "[Other]\r\nEdit1=keep\r\n[Edits]\r\n", "Edit1=x",
         "[Other]\r\nEdit1=keep\r\n[Edits]\r\nEdit1=x\r\n"},
        {"bytes that are not text stay", "\0\xff\r\n[Edits]\r\nEdit1=\xfe\r\n\xc3"s, "Edit1=\xe9",
         "\0\xff\r\n[Edits]\r\nEdit1=\xe9\r\n\xc3"s},
        {"a lone carriage return does not end a line", "[Other]\rA=1\r\n", "Edit1=x",
         "[Other]\rA=1\r\n[Edits]\r\nEdit1=x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpliceKey(c.old, "Edits", c.keyLine), c.expected);
        // Putting the same line in again changes nothing.
        EXPECT_EQ(SpliceKey(c.expected, "Edits", c.keyLine), c.expected);
    }
}

TEST(FormatKeyLine, QuotesWhatReadingWouldLoseAndCutsAtALineBreak)
{
    // Quotes are added where reading would strip something: a blank, tab or carriage return at
    // either end, or a matching pair of quotes around the value. A single quote mark or an opening
    // one alone forms no pair and stays bare. The cut at the line break comes before that
    // decision: "line\r\nEdit2=6666" becomes "line" with no trailing \r to quote, while "a\r" has
    // no line feed, keeps its \r and is quoted.
    const struct {
        std::string value;
        std::string line;
        std::string readBack;
    } cases[] = {
        {"192.168.4.1", "Edit1=192.168.4.1", "192.168.4.1"},
        {"", "Edit1=", ""},
        {"a b", "Edit1=a b", "a b"},
        {" lead", "Edit1=\" lead\"", " lead"},
        {"trail\t", "Edit1=\"trail\t\"", "trail\t"},
        {"\"quoted\"", "Edit1=\"\"quoted\"\"", "\"quoted\""},
        {"'single'", "Edit1=\"'single'\"", "'single'"},
        {"\"", "Edit1=\"", "\""},
        {"\"open", "Edit1=\"open", "\"open"},
        {"line\r\nEdit2=6666", "Edit1=line", "line"},
        {"first\nsecond", "Edit1=first", "first"},
        {"a\rb", "Edit1=a\rb", "a\rb"},
        {"a\r", "Edit1=\"a\r\"", "a\r"},
        {"\r\n", "Edit1=", ""},
        {"\xff\xfe\x80", "Edit1=\xff\xfe\x80", "\xff\xfe\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatKeyLine("Edit1", c.value), c.line);
        // The line is placed in an otherwise empty file, so the value is read back through the
        // full path of section and key. For "\"quoted\"" the reader must take off just the outer
        // pair and leave the inner one.
        const std::string text = SpliceKey("", "Edits", c.line);
        // The expected value is an optional that is set, so the empty value in the second row must
        // be found as empty and not reported as missing.
        EXPECT_EQ(FindProfileValue(text, "Edits", "Edit1"), std::optional<std::string_view>(c.readBack));
    }
}

} // namespace
