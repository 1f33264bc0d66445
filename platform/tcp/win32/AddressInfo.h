#pragma once
// The system's name lookup (getaddrinfo) and the address types it gives.

#include <winsock2.h>
#include <ws2tcpip.h>
