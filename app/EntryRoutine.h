#pragma once
// The program's entry routine, as a function so that the program and the start-up benchmark's
// probe run the same routine.

#include <functional>

class TForm1;

// Called once the main window has been created and loaded, before the message loop shows it.
using TWindowCreatedHook = std::function<void(TForm1& Window)>;

// Main thread, once per process. Initialises the application object, creates Form1, calls
// WindowCreated (when set) and runs the message loop; a failure out of these is shown in the
// exception box. Returns 0, the process's exit code.
int RunEntryRoutine(const TWindowCreatedHook& WindowCreated = nullptr);
