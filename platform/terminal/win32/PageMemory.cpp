#include "PageMemory.h"

#include <windows.h>

#include <cstdint>
#include <new>

void TPageFree::operator()(char* Block) const { ::operator delete[](Block); }

// Large pages on Windows need a privilege that a user's program does not have: plain memory.
TPageBlock AllocatePages(size_t Bytes) { return TPageBlock(static_cast<char*>(::operator new[](Bytes)), TPageFree{}); }

// Windows has no call that backs fresh private memory ahead of use: a touch of each page does.
// Each byte touched is written back as it was, since a page may already hold data of ours.
void PopulatePages(void* Begin, size_t Bytes)
{
    static const size_t page = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return size_t(info.dwPageSize);
    }();
    if (Bytes == 0) return;
    auto* const begin = static_cast<volatile unsigned char*>(Begin);
    const size_t intoPage = reinterpret_cast<uintptr_t>(Begin) % page;
    // The first byte of every page in [Begin, Begin + Bytes), the first page's at Begin itself.
    for (size_t at = 0; at < Bytes; at += (at == 0 ? page - intoPage : page)) begin[at] = begin[at];
}
