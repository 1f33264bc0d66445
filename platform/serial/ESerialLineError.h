#pragma once
// A serial line that could not be opened or used; the message names the line and says why.

#include "Exception.h"

class ESerialLineError : public Exception {
public:
    using Exception::Exception;
};
