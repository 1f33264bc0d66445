#pragma once
// Output a served program writes to its terminal, and the text each server's client must end up
// with: the server's own line-end rule applied, and a doubled 255 back to one byte.

#include <string>
#include <string_view>

namespace realpeers {

using namespace std::string_view_literals;

struct ProgramOutputCase {
    std::string_view shell;
    // inetutils telnetd sends a carriage return not followed by a line feed as CR NUL.
    std::string_view viaTelnetd;
    // procServ passes the terminal's bytes on as they are.
    std::string_view viaProcServ;
};

inline constexpr ProgramOutputCase kProgramOutput[] = {
    {"printf 'a\\rb\\n'", "a\r\0b\r\n"sv, "a\rb\r\n"sv},
    {"printf 'x\\377y\\n'", "x\xffy\r\n"sv, "x\xffy\r\n"sv},
    {"printf '\\377\\377\\n'", "\xff\xff\r\n"sv, "\xff\xff\r\n"sv},
    // Data shaped like WILL ECHO, DO TERMINAL-TYPE and a terminal-type request: the server doubles
    // each 255, so nothing here may be answered or dropped.
    {"printf '\\377\\373\\001\\377\\375\\030\\n'", "\xff\xfb\x01\xff\xfd\x18\r\n"sv, "\xff\xfb\x01\xff\xfd\x18\r\n"sv},
    {"printf '\\377\\372\\030\\001\\377\\360\\n'", "\xff\xfa\x18\x01\xff\xf0\r\n"sv, "\xff\xfa\x18\x01\xff\xf0\r\n"sv},
    {"printf 'n\\000n\\n'", "n\0n\r\n"sv, "n\0n\r\n"sv},
    // The interpreter's prompt has no line end.
    {"printf '> '", "> "sv, "> "sv},
};

inline std::string ProgramOutputScript()
{
    std::string script;
    for (const auto& c : kProgramOutput) script.append(c.shell).append("\n");
    return script + "echo end\n";
}

inline std::string ExpectedProgramOutput(std::string_view ProgramOutputCase::*Column)
{
    std::string text;
    for (const auto& c : kProgramOutput) text.append(c.*Column);
    return text + "end\r\n";
}

} // namespace realpeers
