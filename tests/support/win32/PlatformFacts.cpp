#include "PlatformFacts.h"

// A zero-linger close ends with FIN under wine.
bool CloseCanReset() { return false; }

// Every send passes through the wine server.
bool SmallSendsAreFast() { return false; }

// Windows has no FIFOs in the file system.
bool FileSystemHasFifos() { return false; }

bool MakeFifo(const char* /*Path*/) { return false; }

// Symbolic links need a privilege ordinary Windows users lack.
bool UsersMayMakeSymbolicLinks() { return false; }

// Windows numbers its lines up to COM256, and wine maps none this high.
const char* AbsentSerialLine() { return "COM255"; }
