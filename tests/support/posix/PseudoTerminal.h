#pragma once
// A pseudo-terminal pair for tests of serial lines: the test holds the master end, the code
// under test opens the other end by its name, as it would open /dev/ttyUSB0.

#include <chrono>
#include <string>

class PseudoTerminal {
public:
    // Opens the pair; the test fails (and Name is empty) when it cannot.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The line's name, /dev/pts/N.
    const std::string& Name() const { return name_; }
    // The master end's descriptor, -1 once closed.
    int Fd() const { return fd_; }

    // Writes all of Bytes to the line.
    void Write(const std::string& Bytes) const;
    // Reads from the line until Count bytes have come or Timeout has passed: what came.
    std::string Read(size_t Count, std::chrono::milliseconds Timeout = std::chrono::seconds(10)) const;
    // Closes the master end, as an unplugged adapter ends the line.
    void Unplug();

private:
    int fd_ = -1;
    std::string name_;
};
