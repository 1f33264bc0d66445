/*
 * Runs start-up and the message loop under one try block, with Application declared outside it so
 * that both handlers can still use it.
 */
#include "EntryRoutine.h"

#include "TApplication.h"
#include "Unit1.h"

int RunEntryRoutine(const TWindowCreatedHook& WindowCreated)
{
    TApplication Application;
    try {
        Application.Initialize();
        Application.CreateForm(Form1);
        if (WindowCreated) WindowCreated(*Form1);
        Application.Run();
    } catch (const Exception& E) {
        Application.ShowException(E);
    } catch (...) {
        Application.ShowException(Exception(""));
    }
    return 0;
}
