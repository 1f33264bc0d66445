#include "PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

void PopulatePages(void* Begin, size_t Bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    if (Bytes == 0) return;
    // From the start of its page: the page may hold other data of ours, which backing it leaves as it is.
    const size_t intoPage = reinterpret_cast<uintptr_t>(Begin) % page;
    ::madvise(static_cast<char*>(Begin) - intoPage, Bytes + intoPage, MADV_POPULATE_WRITE);
#else
    (void)Begin;
    (void)Bytes;
#endif
}
