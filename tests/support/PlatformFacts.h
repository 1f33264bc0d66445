#pragma once
// What the platform under test does differently, where a test must know it: each a fact of one
// backend (posix/PlatformFacts.cpp, win32/PlatformFacts.cpp), so that the tests name the fact
// instead of the platform.

// Whether a close with a zero linger reaches the peer as RST, as FakeModule::Reset needs: under
// wine it ends with FIN.
bool CloseCanReset();

// Whether a flood of small sends goes at the machine's speed: under wine every send passes through
// the wine server, and the same flood takes several times as long.
bool SmallSendsAreFast();

// Whether the file system has FIFOs (Windows has none), which MakeFifo makes at Path; false when it
// cannot.
bool FileSystemHasFifos();
bool MakeFifo(const char* Path);

// Whether a test may make symbolic links: on Windows they need a privilege ordinary users lack.
bool UsersMayMakeSymbolicLinks();

// A serial line's name that no computer running the tests has, as a user would type it.
const char* AbsentSerialLine();
