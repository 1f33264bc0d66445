#pragma once
// The socket calls the fake module and the hanging listener make, on each platform's own sockets. A socket is an int,
// -1 for none.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace SocketShim {

// What Wait found ready.
struct Readiness {
    bool wake = false;
    bool listener = false;
    bool client = false;
};

// A socket listening on 127.0.0.1 at a port the system picks, which goes to Port, with room for
// Backlog connections not yet accepted. Throws std::runtime_error when it cannot listen.
int ListenOnLoopback(uint16_t& Port, int Backlog = 8);
// A socket connected to Port on 127.0.0.1. Throws std::runtime_error when it cannot connect.
int ConnectToLoopback(uint16_t Port);
// A pair for waking a thread in Wait: a byte sent through Writer makes Reader ready. Throws
// std::runtime_error.
void MakeWakePair(int& Reader, int& Writer);
void Wake(int Writer);
// Reads whatever wake bytes are there, without blocking.
void DrainWake(int Reader);

// Blocks until WakeReader can be read, Listener has a connection waiting (when Accepting) or
// Client (unless -1) can be read or has closed. A paused client counts only where the platform
// reports its close without being asked for reading. False when the wait failed.
bool Wait(int WakeReader, int Listener, bool Accepting, int Client, bool Paused, Readiness& Ready);
// The next waiting connection, or -1.
int Accept(int Listener);
// One receive: the count, 0 at the peer's close, below 0 on failure.
std::ptrdiff_t Receive(int Socket, char* Buffer, size_t Size);

// The socket a send outside the module's lock goes through, or -1; handed back with EndSend.
int BeginSend(int Socket);
// Sends until everything is taken or a send fails.
void SendAll(int Socket, std::string_view Bytes);
void EndSend(int Socket);

// Ends a connection with FIN, or with RST when Reset, and closes the socket.
void CloseConnection(int Socket, bool Reset);
void Close(int Socket);
// The bytes received on Socket and not read yet (0 when that cannot be told).
size_t Unread(int Socket);
// An accepted socket takes the listening socket's receive buffer size.
void SetReceiveBuffer(int Listener, int Bytes);

} // namespace SocketShim
