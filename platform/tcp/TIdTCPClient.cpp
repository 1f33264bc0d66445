#include "TIdTCPClient.h"

#include "IdException.h"
#include "MainThread.h"
#include "TIdStack.h"

void TIdTCPClient::Connect()
{
    AssertMainThread();
    if (Socket.HandleAllocated()) throw EIdAlreadyConnected();
    ResetConnectionState();
    Socket.Allocate();
    try {
        Socket.Bind();
        uint32_t address = 0;
        if (!TIdStack::LiteralAddress(Host, address)) address = TIdNameLookup::Run(Host, LookUpName);
        Socket.Connect(address, static_cast<uint16_t>(Port), ConnectTimeoutMs);
    } catch (...) {
        try {
            Disconnect();
        } catch (...) {
        }
        throw;
    }
}
