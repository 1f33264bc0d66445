#pragma once
// Memory for a large store written front to back (the terminal area's lines): blocks the system
// may back with large pages. The first write of a fresh page costs the system a fault and a
// cleared page, so a store that fills many megabytes in a flood is better off with few large
// pages than with many small ones.

#include <cstddef>
#include <memory>

// Gives back what AllocatePages gave.
struct TPageFree {
    size_t Alignment = 0; // 0: the default alignment
    void operator()(char* Block) const;
};
using TPageBlock = std::unique_ptr<char[], TPageFree>;

// Any thread. Bytes of uninitialised memory; a page not yet written takes no memory. Where the
// system has large pages (2 MiB) that it fills on first write, a block of at least that size is
// aligned to one and the system is asked to use them: one fault for 2 MiB instead of 512.
TPageBlock AllocatePages(size_t Bytes);
