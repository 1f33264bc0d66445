#pragma once
// The few COM and MSAA routines that the accessible objects use, from system DLLs loaded when a
// client first asks for an object: most runs meet no screen reader, and loading oleacc, ole32
// and oleaut32 with the program would slow every start.

#include <windows.h>

#include <oleacc.h>

class TOleRoutines {
public:
    // Main thread. The routines, loaded on the first call; one the system lacks is null.
    static const TOleRoutines& Get();

    decltype(&::CoInitializeEx) initializeCom = nullptr;
    decltype(&::CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
    decltype(&::LresultFromObject) lresultFromObject = nullptr;
    decltype(&::SysAllocStringLen) sysAllocStringLen = nullptr;

private:
    TOleRoutines();
};
