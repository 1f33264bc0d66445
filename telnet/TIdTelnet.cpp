#include "TIdTelnet.h"

#include "MainThread.h"
#include "TIdTelnetReadThread.h"

TIdTelnet::TIdTelnet(TComponent* AOwner) : TIdTCPClient(AOwner) { Port = 23; }

TIdTelnet::~TIdTelnet()
{
    AssertMainThread();
    if (auto thread = readThread_.lock()) {
        thread->Terminate();
        thread->RefuseHandOffs();
        CloseSocketHandle();
        thread->WaitFor();
    }
}

void TIdTelnet::FinishReadThread()
{
    if (auto thread = readThread_.lock()) {
        thread->Terminate();
        thread->WaitFor();
    }
}

void TIdTelnet::OpenSession()
{
    AssertMainThread();
    try {
        // A new session's socket must not exist while the last session's thread still reads.
        if (!Connected()) FinishReadThread();
        if (OnConnect) OnConnect();
        TIdTCPClient::Connect();
        if (Connected()) {
            // A new connection is a new telnet stream: a command the last one left half-received
            // must not swallow or answer this one's bytes. The last session's thread has ended.
            filter_ = TIdNegotiationFilter();
            readThread_ = TIdTelnetReadThread::Create(this);
        }
    } catch (const EIdSocketError&) {
        throw EIdTelnetClientConnectError();
    }
}

void TIdTelnet::CloseSession()
{
    AssertMainThread();
    if (auto thread = readThread_.lock()) thread->Terminate();
    TIdTCPConnection::Disconnect();
    if (OnDisconnect) OnDisconnect();
}

bool TIdTelnet::IsOpen() { return Connected(); }

AnsiString TIdTelnet::ProcessIncoming(std::string_view Block) { return filter_.ProcessIncoming(Block, *this); }

void TIdTelnet::DeliverData()
{
    AssertMainThread();
    if (!OnDataAvailable) throw EIdTelnetServerOnDataAvailableIsNil();
    const auto thread = readThread_.lock();
    OnDataAvailable(thread ? thread->ReceivedText : AnsiString());
}

void TIdTelnet::SendAndClear(AnsiString& Reply)
{
    SendReply(Reply);
    Reply.clear();
}

void TIdTelnet::DoTelnetCommand(TTelnetCommand Status)
{
    if (OnTelnetCommand) OnTelnetCommand(this, Status);
}
