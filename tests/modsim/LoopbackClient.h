#pragma once

#include "UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// A blocking test client for the simulator, always on 127.0.0.1. The
// timeouts only keep a broken server from hanging the suite.
class LoopbackClient {
public:
    static constexpr std::chrono::milliseconds Patience{5000};

    // Retries refused attempts until `patience` is used up; check connected().
    explicit LoopbackClient(std::uint16_t port, std::chrono::milliseconds patience = Patience);

    // One attempt; returns 0 or the errno of the failed connect().
    static int tryConnect(std::uint16_t port);
    // One bind to 127.0.0.1 at `port`, as any other program's socket would; 0 or the errno.
    static int tryBind(std::uint16_t port);

    bool connected() const { return fd_.valid(); }
    void send(std::string_view bytes);

    // Returns everything up to and including `needle`, or all that arrived if it never did.
    std::string readUntil(std::string_view needle, std::chrono::milliseconds timeout = Patience);
    std::string readExactly(std::size_t count, std::chrono::milliseconds timeout = Patience);
    // True if the server closed the connection; whatever came before goes to `rest`.
    bool waitForClose(std::string& rest, std::chrono::milliseconds timeout = Patience);
    // After the connection ended: true if it ended with a reset rather than an orderly close.
    bool wasReset() const { return reset_; }
    // True if bytes are waiting right now.
    bool hasPendingData();

private:
    // Reads once with a deadline; false on timeout or end of stream.
    bool receiveMore(std::chrono::steady_clock::time_point deadline);

    UniqueFd fd_;
    std::string received_;
    bool closed_ = false;
    bool reset_ = false;
};
