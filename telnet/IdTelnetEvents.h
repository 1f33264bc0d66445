#pragma once
// The telnet component's event types.

#include <cstdint>
#include <functional>

#include "AnsiString.h"

class TComponent;

// Which echo negotiation arrived: WILL ECHO; DO ECHO or WONT ECHO; DONT ECHO.
enum TTelnetCommand : uint8_t { tcmPeerEchoes, tcmEchoLocally, tcmNoEcho };

using TClientEvent = std::function<void()>;
using TTnDataAvail = std::function<void(AnsiString Buffer)>;
using TOnTelnetCommand = std::function<void(TComponent* Sender, TTelnetCommand Status)>;
