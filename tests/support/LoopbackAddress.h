#pragma once
// The IPv4 loopback address at a port, as both platforms' socket calls take it. Any thread.

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstdint>

inline sockaddr_in LoopbackAddress(uint16_t Port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(Port);
    return addr;
}
