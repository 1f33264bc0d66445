/*
 * Runs a blocking lookup on a detached thread, so that the caller can give up waiting when a
 * termination request comes. The lookup's thread stores its result under the mutex and then raises
 * the signal; the caller waits for the signal and then reads the result.
 */
#include "TIdNameLookup.h"

#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "IdException.h"
#include "Mutex.h"
#include "MutexLock.h"
#include "TIdStack.h"

// Shared by the waiting thread and the lookup's thread, which may outlive the wait.
struct TIdNameLookup::Answer {
    Answer() : signal(OpenSignal()) {}
    ~Answer()
    {
        if (signal != -1) CloseSignal(signal);
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    // Never changes after construction, so both threads read it without the mutex.
    const intptr_t signal;
    Mutex mutex;
    uint32_t address GUARDED_BY(mutex) = 0;
    std::exception_ptr error GUARDED_BY(mutex);
};

uint32_t TIdNameLookup::Run(const std::string& Name, const Routine& LookUp)
{
    // Whichever thread lets go last closes the signal, so a late lookup still has one to raise.
    auto answer = std::make_shared<Answer>();
    if (answer->signal == -1) return LookUp(Name);
    try {
        // Everything the lookup uses is its own: the caller may be gone when it finishes.
        std::thread([answer, Name, LookUp] {
            uint32_t address = 0;
            std::exception_ptr error;
            try {
                address = LookUp(Name);
            } catch (...) {
                // An exception leaving a thread's function would end the program; it is carried
                // over and rethrown to the caller.
                error = std::current_exception();
            }
            {
                MutexLock lock(answer->mutex);
                answer->address = address;
                answer->error = error;
            }
            RaiseSignal(answer->signal);
        }).detach();
    } catch (const std::system_error&) {
        return LookUp(Name);
    }
    if (!WaitForSignal(answer->signal)) throw EIdSocketError(IdWsa::WSAEINTR, TIdStack::WsaErrorText(IdWsa::WSAEINTR));
    MutexLock lock(answer->mutex);
    if (answer->error) std::rethrow_exception(answer->error);
    return answer->address;
}
