#pragma once
// A stand-in module on 127.0.0.1: accepts one client at a time, records every byte it receives,
// and sends, closes or resets on request. Runs its own thread; every method may be called from
// any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class FakeModule {
public:
    using Clock = std::chrono::steady_clock;

    // Listens at once on an ephemeral loopback port.
    FakeModule();
    ~FakeModule();
    FakeModule(const FakeModule&) = delete;
    FakeModule& operator=(const FakeModule&) = delete;

    uint16_t Port() const { return port_; }

    // The waits' default limits only bound a failure (seconds can pass on a loaded machine).
    static constexpr std::chrono::milliseconds Patience = std::chrono::seconds(30);

    // Waits until the Nth client (counted from 1 over the module's life) has connected.
    bool WaitForClient(int N = 1, std::chrono::milliseconds Timeout = Patience);
    // Waits until at least Size bytes have been received in all.
    bool WaitReceived(size_t Size, std::chrono::milliseconds Timeout = Patience);
    // Waits until at least Size bytes have come from the current client and wait unread (while
    // paused): what the client began to send has reached the module.
    bool WaitUnread(size_t Size, std::chrono::milliseconds Timeout = Patience);
    // Waits until the current client has closed its side.
    bool WaitClientClosed(std::chrono::milliseconds Timeout = Patience);

    // Everything received since the start (all clients), and since the last Take.
    std::string Received() const;
    std::string Take();
    // Forgets everything received so far.
    void Clear();
    int Clients() const;

    // Sends to the current client (blocking until the kernel took it all).
    void Send(std::string_view Bytes);
    // Ends the current client's connection with FIN, or with RST.
    void Close();
    void Reset();
    // While paused the module reads nothing, so the client's sends eventually block.
    void PauseReading(bool Paused);
    // The kernel receive buffer of the next client's connection (a small one fills quickly).
    void SetReceiveBuffer(int Bytes);
    // Called on the module's thread for every block received; its return value is sent back.
    void OnReceive(std::function<std::string(std::string_view)> Handler);

private:
    void Loop();
    void RequestClose(int How);
    void CloseClient(int How);
    bool WaitFor(std::chrono::milliseconds Timeout, const std::function<bool()>& Ready);

    int listen_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    uint16_t port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int client_ = -1;
    int clients_ = 0;
    bool clientClosed_ = false;
    bool paused_ = false;
    bool stop_ = false;
    int closeRequest_ = 0; // 1: FIN, 2: RST; carried out by the module's thread
    std::string received_;
    size_t taken_ = 0;
    std::function<std::string(std::string_view)> handler_;
    std::thread thread_;
};
