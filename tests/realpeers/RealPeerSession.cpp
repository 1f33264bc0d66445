/*
 * Drives one telnet component against one real server and records what it delivers. Received text
 * is appended to a string and reported statuses to a locked list; the waits run the event loop
 * until either holds what a test looks for. A server has to be started before a session is opened,
 * because the session takes its port.
 */
#include "RealPeerSession.h"

#include <algorithm>
#include <cstdio>

#include "EventLoop.h"

void RealPeerSession::TearDown()
{
    // Members are destroyed in reverse order of declaration, so without this reset the text and
    // the status list would go before the component whose handlers write to them.
    telnet.reset();
    server.Stop();
}

void RealPeerSession::RequireProgram(const std::string& Program, const std::string& Package, std::string& Path)
{
    Path = FindProgram(Program);
    ASSERT_FALSE(Path.empty()) << Program << " is not installed; install the Debian package " << Package
                               << " (the Makefile's PACKAGES list)";
}

void RealPeerSession::StartServer(const ServerProcess::CommandLine& Command)
{
    ASSERT_TRUE(server.Start(Command, (dir.Path() / "server.log").string())) << server.Error();
}

void RealPeerSession::OpenSession()
{
    if (telnet) {
        ASSERT_NO_THROW(telnet->OpenSession());
        return;
    }
    telnet = std::make_unique<TIdTelnet>(nullptr);
    telnet->Host = "127.0.0.1";
    telnet->Port = server.Port();
    telnet->OnDataAvailable = [this](AnsiString Buffer) { text += Buffer; };
    telnet->OnTelnetCommand = [this](TComponent*, TTelnetCommand Status) {
        std::lock_guard lock(statusMutex_);
        statuses_.push_back(Status);
    };
    ASSERT_NO_THROW(telnet->OpenSession());
}

bool RealPeerSession::WaitForText(std::string_view Needle)
{
    // Searches everything since the text was last cleared, so a match that arrived before the call
    // counts at once.
    return ProcessEventsUntil([&] { return text.find(Needle) != std::string::npos; }, kTimeout);
}

bool RealPeerSession::WaitForStatus(TTelnetCommand Status)
{
    return ProcessEventsUntil(
        [&] {
            const auto seen = Statuses();
            return std::find(seen.begin(), seen.end(), Status) != seen.end();
        },
        kTimeout);
}

std::vector<TTelnetCommand> RealPeerSession::Statuses()
{
    std::lock_guard lock(statusMutex_);
    return statuses_;
}

void RealPeerSession::ClearStatuses()
{
    std::lock_guard lock(statusMutex_);
    statuses_.clear();
}

std::string RealPeerSession::Diagnostics() const
{
    std::string shown;
    for (unsigned char c : text) {
        // The backslash is escaped too, as \x5c, so a delivered backslash cannot be mistaken for
        // the start of an escaped byte such as \x0d.
        if (c >= 32 && c < 127 && c != '\\') {
            shown.push_back(char(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return "delivered: \"" + shown + "\"\nserver output:\n" + server.Log();
}
