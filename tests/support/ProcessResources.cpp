#include "ProcessResources.h"

#include <dirent.h>
#include <malloc.h>

namespace {

int CountEntries(const char* dir)
{
    int n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

} // namespace

ProcessResources ProcessResources::Now()
{
    ProcessResources r;
    r.threads = CountEntries("/proc/self/task");
    r.descriptors = CountEntries("/proc/self/fd") - 1; // the directory being read
    r.heapInUse = mallinfo2().uordblks;
    return r;
}
