// The program takes no arguments and always ends with exit code 0; a failure that reaches this
// far is shown in the exception box first.

#include "EntryRoutine.h"

int main() { return RunEntryRoutine(); }
