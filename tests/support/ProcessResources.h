#pragma once
// What the test process holds right now: threads, open descriptors, heap bytes in use.

#include <cstddef>

struct ProcessResources {
    int threads = 0;
    int receiveThreads = 0; // the telnet component's, by their name
    int descriptors = 0;
    size_t heapInUse = 0;

    static ProcessResources Now();
};
