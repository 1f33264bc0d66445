#pragma once
// The system's name lookup (getaddrinfo) and the address types it gives.

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
