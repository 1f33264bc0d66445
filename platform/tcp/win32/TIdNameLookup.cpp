/*
 * Backs the lookup's signal with an event object, which one wait can watch together with the
 * termination event.
 */
#include "TIdNameLookup.h"

#include "TerminationEvent.h"

#include <windows.h>

intptr_t TIdNameLookup::OpenSignal()
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event == nullptr ? -1 : reinterpret_cast<intptr_t>(event);
}

void TIdNameLookup::RaiseSignal(intptr_t Signal) { SetEvent(reinterpret_cast<HANDLE>(Signal)); }

void TIdNameLookup::CloseSignal(intptr_t Signal) { CloseHandle(reinterpret_cast<HANDLE>(Signal)); }

bool TIdNameLookup::WaitForSignal(intptr_t Signal)
{
    HANDLE events[2] = {reinterpret_cast<HANDLE>(Signal), TerminationEvent()};
    const DWORD ready = WaitForMultipleObjects(events[1] != nullptr ? 2 : 1, events, FALSE, INFINITE);
    // With both events set the wait reports the lowest index, so the signal wins over termination.
    return ready == WAIT_OBJECT_0;
}
