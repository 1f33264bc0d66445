#pragma once
#include <cstdint>

// Suspends the calling thread for the given number of milliseconds. Any thread.
void Sleep(uint32_t Milliseconds);
