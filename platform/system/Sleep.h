#pragma once
#include <cstdint>

// Any thread. Suspends the calling thread for the given number of milliseconds, or until a
// termination request (at once when one came already): nobody waits for what comes after a pause
// once the program is to end. False when a request cut the pause short.
[[nodiscard]] bool Sleep(uint32_t Milliseconds);
