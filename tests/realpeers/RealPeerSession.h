#pragma once
// A component session against a server started for the test, with everything it delivered.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ServerProcess.h"
#include "TIdTelnet.h"

class RealPeerSession : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kTimeout{30}; // bounds a failure only

    void TearDown() override;

    // Sets Path to the full path of Program; fails naming the Debian package that provides it.
    void RequireProgram(const std::string& Program, const std::string& Package, std::string& Path);
    void StartServer(const ServerProcess::CommandLine& Command);
    // Makes the component on the first call; every call opens a session to the server.
    void OpenSession();

    // Runs the event loop until the delivered text contains Needle.
    bool WaitForText(std::string_view Needle);
    // Runs the event loop until the component has reported Status through OnTelnetCommand.
    bool WaitForStatus(TTelnetCommand Status);
    std::vector<TTelnetCommand> Statuses();
    void ClearStatuses();

    // The delivered text and the server's output, for failure messages.
    std::string Diagnostics() const;

    TempDir dir;
    ServerProcess server;
    std::unique_ptr<TIdTelnet> telnet;
    std::string text;

private:
    std::mutex statusMutex_;
    std::vector<TTelnetCommand> statuses_;
};
