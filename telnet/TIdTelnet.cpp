#include "TIdTelnet.h"

#include "MainThread.h"
#include "SerialAddress.h"
#include "TIdTelnetReadThread.h"

TIdTelnet::TIdTelnet(TComponent* AOwner) : TIdTCPClient(AOwner) { Port = 23; }

TIdTelnet::~TIdTelnet()
{
    AssertMainThread();
    if (auto thread = readThread_.lock()) {
        thread->Terminate();
        thread->RefuseHandOffs();
        CloseSocketHandle();
        serial_.Close();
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
        const bool open = IsOpen();
        if (!open) FinishReadThread();
        if (OnConnect) OnConnect();
        if (open && serialSession_.load()) throw EIdAlreadyConnected();
        if (const std::optional<AnsiString> device = SerialAddress::Device(Host)) {
            if (open) throw EIdAlreadyConnected();
            OpenSerialSession(*device);
            return;
        }
        serialSession_.store(false);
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

void TIdTelnet::OpenSerialSession(const AnsiString& Device)
{
    serialSession_.store(true);
    try {
        serial_.Open(Device, Host, Port);
    } catch (...) {
        try {
            if (OnDisconnect) OnDisconnect();
        } catch (...) {
        }
        throw;
    }
    framer_ = TIdBlockFramer();
    readThread_ = TIdTelnetReadThread::Create(this);
}

void TIdTelnet::CloseSession()
{
    AssertMainThread();
    if (auto thread = readThread_.lock()) thread->Terminate();
    TIdTCPConnection::Disconnect();
    serial_.Close();
    if (OnDisconnect) OnDisconnect();
}

bool TIdTelnet::IsOpen() { return serialSession_.load() ? serial_.Connected() : Connected(); }

AnsiString TIdTelnet::ReadBlock() { return serialSession_.load() ? ReadSerialBlock() : ReadAvailable(); }

// A line not yet ended waits for IdleMs of silence; with nothing waiting the read waits without a
// time limit, as over telnet.
AnsiString TIdTelnet::ReadSerialBlock()
{
    for (;;) {
        if (std::optional<AnsiString> block = framer_.Next()) return *block;
        const TIdSerialConnection::Read got = serial_.ReadAvailable(framer_.Pending() ? TIdBlockFramer::IdleMs : -1);
        switch (got.End) {
        case TSerialLine::ReadEnd::Bytes: framer_.Add(got.Bytes); break;
        case TSerialLine::ReadEnd::Idle:
        case TSerialLine::ReadEnd::Closed: return framer_.Flush().value_or("");
        case TSerialLine::ReadEnd::Gone:
            // What came before the unplug is shown first; the next cycle ends the session as a
            // module's close does, with one empty text.
            if (std::optional<AnsiString> block = framer_.Flush()) return *block;
            serial_.Close();
            return {};
        }
    }
}

AnsiString TIdTelnet::ProcessIncoming(std::string_view Block)
{
    if (serialSession_.load()) return AnsiString(Block);
    return filter_.ProcessIncoming(Block, *this);
}

void TIdTelnet::CheckSessionClosed()
{
    if (serialSession_.load()) {
        serial_.CheckClosed();
    } else {
        CheckClosed(true, false);
    }
}

void TIdTelnet::SendText(const AnsiString& Text)
{
    if (serialSession_.load()) {
        serial_.SendLine(Text);
    } else {
        TIdTCPConnection::SendText(Text);
    }
}

void TIdTelnet::CheckLine(const AnsiString& Text)
{
    AssertMainThread();
    if (serialSession_.load() && serial_.Connected()) TIdSerialConnection::CheckLineLength(Text);
}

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
