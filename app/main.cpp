// The entry routine. The program takes no arguments and always ends with exit code 0; a failure
// that reaches this far is shown in the exception box first.

#include "TApplication.h"
#include "Unit1.h"

int main()
{
    TApplication Application;
    try {
        Application.Initialize();
        Application.CreateForm(Form1);
        Application.Run();
    } catch (const Exception& E) {
        Application.ShowException(E);
    } catch (...) {
        Application.ShowException(Exception(""));
    }
    return 0;
}
