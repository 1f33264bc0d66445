#pragma once
// The exit probe's eyes and hands on the toolkit in use. Main thread.

#include <functional>
#include <string>

class TForm1;

// Writes Line and a line feed to standard output at once.
void Report(const std::string& Line);

// Reports "window" once Window has been shown and "box " with the text of every exception box
// once it is up (on Windows also "request" once a termination request has arrived); reads commands from standard input,
// one a line, and runs each with Act from the main thread's message loop, as a click would come.
void WatchAndTakeCommands(TForm1& Window, std::function<void(const std::string& Command)> Act);

// A click on Window's close button, as the window system delivers it.
void ClickCloseButton(TForm1& Window);

// The program asks itself to end as a request from outside would (on Linux a signal), at once.
void RequestEndAsFromOutside();
