/*
 * Answers for POSIX systems, where all but MakeFifo are constants.
 */
#include "PlatformFacts.h"

#include <sys/stat.h>

bool CloseCanReset() { return true; }

bool SmallSendsAreFast() { return true; }

bool FileSystemHasFifos() { return true; }

// Also false when something already exists at Path.
bool MakeFifo(const char* Path) { return ::mkfifo(Path, 0666) == 0; }

bool UsersMayMakeSymbolicLinks() { return true; }

// No device goes by this name.
const char* AbsentSerialLine() { return "/dev/kelvara-no-such-line"; }
