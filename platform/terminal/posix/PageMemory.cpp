#include "PageMemory.h"

#include <sys/mman.h>

#include <new>

namespace {

// The size of a transparent huge page on x86-64 and ARM64 with 4 KiB pages.
constexpr size_t kLargePageBytes = size_t(2) << 20;

} // namespace

void TPageFree::operator()(char* Block) const
{
    if (Alignment != 0)
        ::operator delete[](Block, std::align_val_t(Alignment));
    else
        ::operator delete[](Block);
}

TPageBlock AllocatePages(size_t Bytes)
{
    if (Bytes < kLargePageBytes) return TPageBlock(static_cast<char*>(::operator new[](Bytes)), TPageFree{});
    auto* block = static_cast<char*>(::operator new[](Bytes, std::align_val_t(kLargePageBytes)));
#ifdef MADV_HUGEPAGE
    // Where huge pages are enabled only on request (the usual setting), this is the request.
    ::madvise(block, Bytes / kLargePageBytes * kLargePageBytes, MADV_HUGEPAGE);
#endif
    return TPageBlock(block, TPageFree{kLargePageBytes});
}
