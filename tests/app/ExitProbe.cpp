// The program's own entry routine, watched by a test in another process: it reports on standard
// output when the main window has been shown ("window") and when an exception box is up ("box "
// and its text), and takes commands on standard input as a user would act: "close" clicks the
// window's close button, "open PORT" presses OPEN towards 127.0.0.1:PORT. With the argument
// "end-before-loop" it asks itself to end once the window has been made, before the loop runs.

#include <cstdio>
#include <string>

#include "EntryRoutine.h"
#include "ExitProbeHook.h"
#include "Unit1.h"

void Report(const std::string& Line)
{
    std::fputs((Line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

namespace {

void Act(const std::string& Command)
{
    if (Command == "close") {
        ClickCloseButton(*Form1);
    } else if (Command.rfind("open ", 0) == 0) {
        Form1->Edit1->SetText("127.0.0.1");
        Form1->Edit2->SetText(Command.substr(5));
        Form1->Button1->Click();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool endBeforeLoop = argc > 1 && std::string(argv[1]) == "end-before-loop";
    return RunEntryRoutine([endBeforeLoop](TForm1& Window) {
        WatchAndTakeCommands(Window, Act);
        if (endBeforeLoop) RequestEndAsFromOutside();
    });
}
