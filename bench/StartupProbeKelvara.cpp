// The program's own entry routine, ending as soon as the main window has been shown and painted
// once.

#include "EntryRoutine.h"
#include "FirstPaintExit.h"
#include "Unit1.h"

int main()
{
    return RunEntryRoutine([](TForm1& Window) { ExitAfterFirstPaint(Window.Handle()); });
}
