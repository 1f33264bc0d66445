// The program's entry routine with one addition: it ends as soon as the main window has been
// shown and painted once.

#include "FirstPaintExit.h"
#include "TApplication.h"
#include "Unit1.h"

int main()
{
    TApplication Application;
    try {
        Application.Initialize();
        Application.CreateForm(Form1);
        ExitAfterFirstPaint(Form1->Handle());
        Application.Run();
    } catch (const Exception& E) {
        Application.ShowException(E);
    } catch (...) {
        Application.ShowException(Exception(""));
    }
    return 0;
}
