#pragma once
// A program started in the current directory with its standard input and output on pipes and its
// standard error in a file, so that a test can wait for what it reports, act on it, ask it to end
// from outside and see how it ended. All methods: the thread that made the object.

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One way this platform asks a program to end from outside.
struct EndRequest {
    const char* Name;
    int Kind;
    // Whether the program has finished its orderly end when the request returns, as the system
    // may end it right after (a session ending on Windows).
    bool FinishedOnReturn;
    // Whether its delivery takes a time of its own (a thread the console starts in the program):
    // the exit probe then reports "request" once the program has it.
    bool Announced;
    // Why it cannot be tested while a box is up, or null. Wine delivers the console's keys as a
    // signal to the main thread, whose handler starts a thread: when the signal lands inside the C
    // library's allocator (the display driver drawing the box), it waits for the allocator's lock
    // that the interrupted thread holds, and the program hangs for good, now and then.
    const char* NotWithABoxUp = nullptr;
};

// Any thread: asks the calling process itself to end from outside, as SIGTERM or the console's
// Ctrl+C would.
void RequestOwnEnd();

// Its name, in a test's parameters.
void PrintTo(const EndRequest& Request, std::ostream* Out);

class ProbeProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Argument, when given, is the program's one command-line argument.
    explicit ProbeProcess(const char* Program, const char* Argument = nullptr);
    // Kills the program if it still runs.
    ~ProbeProcess();
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    // This platform's requests: the signals, or the session's end and the console's keys.
    static std::vector<EndRequest> EndRequests();

    // Waits for the next line of standard output (without its line feed); none at the time-out or
    // when the output ended.
    std::optional<std::string> NextLine(std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    // Waits for a line equal to Line, skipping others.
    bool WaitForLine(const std::string& Line, std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    void Send(const std::string& Line);
    // Why this system cannot send Request, or empty when it can.
    static std::string Unavailable(const EndRequest& Request);
    // Before the first of EndRequests goes to a program that cannot say when it is ready (the
    // plain program): waits until the program would take the request, where the request does not
    // wait for that itself; false when it did not get there within 10 s.
    bool AwaitReadyForRequest() const;
    // Asks the program to end; throws when the program did not take the request.
    void RequestEnd(const EndRequest& Request);
    // The exit code once the program has ended within Timeout; a signal that ended it counts as
    // its number negated.
    std::optional<int> WaitForExit(std::chrono::milliseconds Timeout);
    // Everything written to standard error so far, its lines ended by line feeds alone.
    std::string Stderr() const;
    // The system's number for the program's process.
    unsigned long ProcessId() const;

private:
    struct Native;
    // Appends what the program wrote to pending_, waiting up to Timeout; false when the output
    // has ended.
    bool ReadSome(std::chrono::milliseconds Timeout);

    std::string errorFile_;
    std::string pending_;
    std::unique_ptr<Native> native_;
};
