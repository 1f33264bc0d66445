/*
 * Puts the telnet errors under one base, so a handler for EIdTelnetError catches them all.
 */
#pragma once
// Exceptions of the telnet unit, with their message texts.

#include "IdException.h"

// Inherits its base's constructors; the classes below fix their message instead.
class EIdTelnetError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdTelnetClientConnectError : public EIdTelnetError {
public:
    EIdTelnetClientConnectError() : EIdTelnetError("server not responding") {}
};

class EIdTelnetServerOnDataAvailableIsNil : public EIdTelnetError {
public:
    EIdTelnetServerOnDataAvailableIsNil() : EIdTelnetError("OnDataAvailable event is nil.") {}
};
