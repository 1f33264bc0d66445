/*
 * Takes its counts from Linux's /proc/self, where each thread and each open descriptor has an
 * entry, and the heap figure from mallinfo2. A directory that cannot be opened counts as 0.
 */
#include "ProcessResources.h"

#include <dirent.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>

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

int CountReceiveThreads()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", e->d_name);
            if (FILE* comm = std::fopen(path, "r")) {
                char name[32] = {};
                // Compares 13 characters, the length of "telnet-reader", because comm ends in a
                // newline that a whole comparison would trip over.
                if (std::fgets(name, sizeof name, comm) != nullptr && std::strncmp(name, "telnet-reader", 13) == 0) ++n;
                std::fclose(comm);
            }
        }
        ::closedir(d);
    }
    return n;
}

} // namespace

ProcessResources ProcessResources::Now()
{
    ProcessResources r;
    r.threads = CountEntries("/proc/self/task");
    r.receiveThreads = CountReceiveThreads();
    // CountEntries holds a descriptor of its own while it counts.
    r.descriptors = CountEntries("/proc/self/fd") - 1; // the directory being read
    r.heapInUse = mallinfo2().uordblks;
    return r;
}
