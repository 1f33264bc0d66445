/*
 * Converts and edits byte strings without regard to locale. StrToInt accepts leading spaces, a
 * sign and a decimal or hexadecimal number, and throws EConvertError for anything else.
 */
#include "SysUtils.h"

namespace {

bool IsBlank(char c) { return c == ' '; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void InvalidInteger(std::string_view S)
{
    throw EConvertError("'" + AnsiString(S) + "' is not a valid integer value");
}

} // namespace

int32_t StrToInt(std::string_view S)
{
    size_t i = 0;
    while (i < S.size() && IsBlank(S[i])) ++i;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < S.size() && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after the blanks, sign or prefix, as in "", "-" or "0x".
    if (i == S.size()) InvalidInteger(S);

    uint64_t value = 0;
    // The negative side reaches one further, so "-2147483648" converts while "2147483648" and
    // "$80000000" throw.
    const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    for (; i < S.size(); ++i) {
        const int digit = base == 16 ? HexValue(S[i]) : (S[i] >= '0' && S[i] <= '9' ? S[i] - '0' : -1);
        if (digit < 0) InvalidInteger(S);
        value = value * base + digit;
        // Checking after each digit keeps value small enough that the next multiplication cannot
        // overflow 64 bits.
        if (value > limit) InvalidInteger(S);
    }
    const int64_t result = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return static_cast<int32_t>(result);
}

AnsiString TrimRight(std::string_view S)
{
    // The unsigned comparison keeps bytes from 128 up, which a signed char would make negative and
    // so trim.
    size_t end = S.size();
    while (end > 0 && static_cast<unsigned char>(S[end - 1]) <= 32) --end;
    return AnsiString(S.substr(0, end));
}

AnsiString StringReplaceAll(std::string_view S, std::string_view OldPattern, std::string_view NewPattern)
{
    AnsiString result;
    result.reserve(S.size());
    if (OldPattern.empty()) return AnsiString(S);
    size_t from = 0;
    for (size_t at = S.find(OldPattern); at != std::string_view::npos; at = S.find(OldPattern, from)) {
        result.append(S.substr(from, at - from)).append(NewPattern);
        // Searching resumes after the match, so inserted text is not searched again: replacing
        // "aa" by "a" in "aaaa" gives "aa".
        from = at + OldPattern.size();
    }
    result.append(S.substr(from));
    return result;
}
