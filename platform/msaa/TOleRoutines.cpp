#include "TOleRoutines.h"

namespace {

template <class Routine> Routine Find(const wchar_t* Library, const char* Name)
{
    // Loaded for the rest of the run: the objects handed out may be called until the end.
    const HMODULE module = LoadLibraryW(Library);
    return module != nullptr ? reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module, Name)))
                             : nullptr;
}

} // namespace

TOleRoutines::TOleRoutines()
    : initializeCom(Find<decltype(initializeCom)>(L"ole32.dll", "CoInitializeEx")),
      createStdAccessibleObject(Find<decltype(createStdAccessibleObject)>(L"oleacc.dll", "CreateStdAccessibleObject")),
      lresultFromObject(Find<decltype(lresultFromObject)>(L"oleacc.dll", "LresultFromObject")),
      sysAllocStringLen(Find<decltype(sysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen"))
{
}

const TOleRoutines& TOleRoutines::Get()
{
    static const TOleRoutines routines;
    return routines;
}
