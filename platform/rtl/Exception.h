#pragma once
// The class library's exception classes. Every failure the user can see is one of these,
// carrying its message text exactly.

#include <exception>
#include <utility>

#include "AnsiString.h"

class Exception : public std::exception {
public:
    explicit Exception(AnsiString Msg) : Message(std::move(Msg)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    AnsiString Message;
};

// Shows nothing when it reaches the application's exception box.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Text that the system's code page cannot hold exactly.
class EEncodingError : public Exception {
public:
    using Exception::Exception;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// A hand-off to the main thread that could not run (the main loop has ended, or the
// thread's owner refused it while tearing down).
class EThread : public Exception {
public:
    using Exception::Exception;
};
