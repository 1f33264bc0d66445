#pragma once

#include <cstdint>

#include "TIdNameLookup.h"
#include "TIdStack.h"
#include "TIdTCPConnection.h"

class TIdTCPClient : public TIdTCPConnection {
public:
    // How long a connect may take before it fails with error 10060.
    static constexpr int ConnectTimeoutMs = 21000;

    explicit TIdTCPClient(TComponent* AOwner) : TIdTCPConnection(AOwner) {}

    // Main thread. Connects to Host and the low 16 bits of Port, blocking until connected or
    // failed, or until a termination request (EIdSocketError 10004). Raises EIdAlreadyConnected
    // while the socket is open and EIdInvalidSocket when no socket can be made; after a failed
    // bind, lookup or connect it first runs Disconnect (ignoring what that raises) and then
    // raises EIdCouldNotBindSocket or EIdSocketError.
    virtual void Connect();

    AnsiString Host;
    int32_t Port = 0;

    // Looks up a Host that is a name, on a thread of its own that a termination request leaves
    // behind (TIdNameLookup); a test puts a resolver of its own here. Main thread, between
    // connects.
    TIdNameLookup::Routine LookUpName = TIdStack::LookUpName;
};
