#include "PageMemory.h"

#include <new>

void TPageFree::operator()(char* Block) const { ::operator delete[](Block); }

// Large pages on Windows need a privilege that a user's program does not have: plain memory.
TPageBlock AllocatePages(size_t Bytes) { return TPageBlock(static_cast<char*>(::operator new[](Bytes)), TPageFree{}); }
