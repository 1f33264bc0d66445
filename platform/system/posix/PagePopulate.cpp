#include "PagePopulate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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
