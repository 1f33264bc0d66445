/*
 * Debug builds abort when the caller is on the wrong thread; without an application object, every
 * thread passes.
 */
#include "MainThread.h"

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QThread>

void AssertMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) return;
    std::fputs("AssertMainThread: a main-thread routine was called from another thread\n", stderr);
    std::abort();
}
#endif
