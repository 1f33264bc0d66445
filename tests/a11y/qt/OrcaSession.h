#pragma once
// The screen reader Orca in a process of its own, in the desktop session the test runs in
// (own_session.sh: its own display, session bus and home), and what it speaks, read from its
// debug log's "SPEECH OUTPUT" lines as they are written. It speaks through speech-dispatcher and
// espeak-ng into no sound device. All methods: the test's main thread.

#include <QProcess>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct Utterance {
    double Seconds = 0; // since midnight, by Orca's clock
    std::string Text;
};

class OrcaSession {
public:
    // Starts Orca and waits until it listens for applications; Ready() tells whether it does.
    OrcaSession();
    ~OrcaSession();
    OrcaSession(const OrcaSession&) = delete;
    OrcaSession& operator=(const OrcaSession&) = delete;

    bool Ready() const { return ready_; }
    // Everything spoken so far, in order.
    const std::vector<Utterance>& Spoken();
    // Waits until an utterance from index From on satisfies Wanted; returns its index, or -1 when
    // none came within Timeout.
    int WaitFor(size_t From, const std::function<bool(const std::string&)>& Wanted,
                std::chrono::milliseconds Timeout = std::chrono::seconds(20));
    // Waits until a line of the log (not only what is spoken) contains Text.
    bool WaitForLog(const std::string& Text, std::chrono::milliseconds Timeout = std::chrono::seconds(30));
    // Everything spoken, one utterance a line, for failure messages.
    std::string Transcript(size_t From = 0);

private:
    void ReadLog();

    std::string dir_;
    std::string logPath_;
    QProcess process_;
    bool ready_ = false;
    std::string partial_;
    std::vector<std::string> logLines_;
    std::vector<Utterance> spoken_;
    long long readBytes_ = 0;
};
