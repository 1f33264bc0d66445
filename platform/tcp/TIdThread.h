#pragma once
// A thread that runs its cycle again and again until stopped, and ends on the first exception.

#include "TThread.h"

class TIdThread : public TThread {
public:
    // After the thread has ended (or on its own thread): the message of the exception that ended
    // the loop, if any.
    const AnsiString& TerminatingExceptionMessage() const { return terminatingMessage_; }

protected:
    // Own thread: one cycle.
    virtual void ReceiveCycle() = 0;

private:
    void Execute() final;
    AnsiString terminatingMessage_;
};
