#pragma once
// A screen reader's view of this process: atspi_client.py, a real AT-SPI client (pyatspi) in a
// process of its own, asked one command at a time. While it answers, this process runs its event
// loop, so that its accessibility bridge can answer the client. All methods: main thread.

#include <QJsonValue>
#include <QProcess>

#include <string>

class AtspiClient {
public:
    // Starts the client and waits until it finds this process's window.
    AtspiClient();
    ~AtspiClient();
    AtspiClient(const AtspiClient&) = delete;
    AtspiClient& operator=(const AtspiClient&) = delete;

    bool Found() const { return found_; }
    // Sends Command and returns its answer; null when none came within 60 s or it was no JSON.
    QJsonValue Ask(const std::string& Command);

private:
    QProcess process_;
    bool found_ = false;
};
