/*
 * Carries each received block through the telnet component's filter to the main thread, one per
 * cycle.
 */
#include "TIdTelnetReadThread.h"

#include "TIdTelnet.h"

std::weak_ptr<TIdTelnetReadThread> TIdTelnetReadThread::Create(TIdTelnet* Telnet)
{
    auto thread = std::make_shared<TIdTelnetReadThread>(Telnet);
    thread->Start();
    return thread;
}

void TIdTelnetReadThread::ReceiveCycle()
{
    const AnsiString block = Telnet->ReadBlock();
    ReceivedText = Telnet->ProcessIncoming(block);
    Synchronize([telnet = Telnet] { telnet->DeliverData(); });
    // Checked last, so text read just before the close is still delivered.
    Telnet->CheckSessionClosed();
}
