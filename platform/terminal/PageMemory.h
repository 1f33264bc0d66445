#pragma once
// Memory for a large store written front to back (the terminal area's lines): blocks the system
// may back with large pages, and backing the next pages in one call. The first write of a fresh
// page costs the system a fault and a cleared page; a store that fills many megabytes in a flood
// spends most of its time there otherwise.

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

// Any thread. Has the system back the pages of [Begin, Begin + Bytes), memory this process has
// allocated and is about to write: in one call where the system has one, else by touching each
// page; the bytes stay as they are. Only a help: where it fails, the pages come on first write.
void PopulatePages(void* Begin, size_t Bytes);
