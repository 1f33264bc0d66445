#include "MainThread.h"

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>

#include "HandOffWindow.h"

void AssertMainThread()
{
    // Before the hand-off window exists every thread passes, as before the application object.
    if (!HandOffWindow::Exists() || HandOffWindow::IsMainThread()) return;
    std::fputs("AssertMainThread: a main-thread routine was called from another thread\n", stderr);
    std::abort();
}
#endif
