#pragma once
// Byte strings written as their decimal values, as telnet sequences are usually given.

#include <initializer_list>
#include <string>

inline std::string B(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(char(v));
    return out;
}
