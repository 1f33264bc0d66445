#include "TIdStack.h"

#include <windows.h>

// Without its line end.
std::string TIdStack::SystemErrorText(int Code)
{
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(Code), 0,
                                   text, sizeof text, nullptr);
    std::string result(text, n);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

// Windows Sockets reports its own numbers already.
int TIdStack::WsaCode(int Errno) { return Errno; }

// The lookup reports Windows Sockets numbers too.
int TIdStack::WsaResolveCode(int LookupError, int /*Errno*/) { return LookupError; }
