/*
 * Opens a connection in a fixed order: cleared state, new socket, bind, lookup, timed connect; a
 * failure after the allocation closes the socket again.
 */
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
        const uint32_t address = TIdStack::ResolveHost(Host, [this](const std::string& Name) {
            return TIdNameLookup::Run(Name, LookUpName);
        });
        // The cast keeps the low 16 bits: a Port of 65559 connects to 23.
        Socket.Connect(address, static_cast<uint16_t>(Port), ConnectTimeoutMs);
    } catch (...) {
        try {
            Disconnect();
        } catch (...) {
        }
        throw;
    }
}
