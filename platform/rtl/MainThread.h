#pragma once
// The debug check behind the thread rules written on entry points: "Main thread." routines call
// AssertMainThread() first, so a call from the wrong thread stops a debug or sanitizer build at
// once instead of racing quietly. Release builds (NDEBUG) compile it to nothing.

// Any thread. Debug builds abort with a message when an application object exists and the
// caller is not its thread; before the application object exists every thread passes.
#ifdef NDEBUG
inline void AssertMainThread() {}
#else
void AssertMainThread();
#endif
