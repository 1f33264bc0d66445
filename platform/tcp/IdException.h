/*
 * Sorts network failures by type, so that a handler can catch them all as EIdException or pick out
 * one kind. A graceful close has a branch of its own, apart from socket errors. Handlers for
 * derived classes must stand before those for their bases.
 */
#pragma once
// Exceptions of the network components, with their message texts.

#include <string>

#include "Exception.h"

class EIdException : public Exception {
public:
    using Exception::Exception;
};

class EIdSilentException : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdConnClosedGracefully : public EIdSilentException {
public:
    EIdConnClosedGracefully() : EIdSilentException("Connection Closed Gracefully.") {}
};

// "Socket Error # <code>\r\n<text>", codes as Windows Sockets numbers them.
class EIdSocketError : public EIdException {
public:
    // Code 10054 with "Connection reset by peer." reads "Socket Error # 10054\r\nConnection reset
    // by peer."; LastError keeps the number, so that handlers need not parse it out.
    EIdSocketError(int Code, const AnsiString& Text)
        : EIdException("Socket Error # " + std::to_string(Code) + "\r\n" + Text), LastError(Code)
    {
    }
    int LastError;
};

class EIdAlreadyConnected : public EIdException {
public:
    EIdAlreadyConnected() : EIdException("Already connected.") {}
};

class EIdInvalidSocket : public EIdException {
public:
    EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
};

class EIdSocketHandleError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdCouldNotBindSocket : public EIdSocketHandleError {
public:
    EIdCouldNotBindSocket() : EIdSocketHandleError("Could not bind socket. Address and port are already in use.") {}
};
