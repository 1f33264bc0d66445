#include "PagePopulate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void PopulatePages(void* Begin, size_t Bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    // Whole pages: the first one may hold other data of ours, which backing it leaves as it is.
    const uintptr_t first = reinterpret_cast<uintptr_t>(Begin) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(Begin) + Bytes;
    if (Bytes > 0) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)Begin;
    (void)Bytes;
#endif
}
