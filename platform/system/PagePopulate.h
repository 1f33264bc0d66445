#pragma once
// Any thread. Asks the system to back the pages of [Begin, Begin + Bytes), memory this process has
// allocated and is about to write, in one call instead of a fault a page on first write: a large
// store filling fresh memory spends most of its time in those faults otherwise. Only a hint: where
// the system has no such call, or it fails, the pages come on first write as before.

#include <cstddef>

void PopulatePages(void* Begin, size_t Bytes);
