/*
 * Waits for a termination request; running into the timeout means a full pause.
 */
#include "Sleep.h"

#include "TerminationRequest.h"

bool Sleep(uint32_t Milliseconds) { return !TerminationRequest::WaitFor(std::chrono::milliseconds(Milliseconds)); }
