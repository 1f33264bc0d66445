/*
 * Backs the lookup's signal with an eventfd, so that one poll can wait for it and for a
 * termination request together.
 */
#include "TIdNameLookup.h"

#include "TerminationRequest.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

intptr_t TIdNameLookup::OpenSignal() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void TIdNameLookup::RaiseSignal(intptr_t Signal)
{
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(int(Signal), &one, sizeof one);
}

void TIdNameLookup::CloseSignal(intptr_t Signal) { ::close(int(Signal)); }

bool TIdNameLookup::WaitForSignal(intptr_t Signal)
{
    // Without an installed request the second descriptor is -1, which poll passes over.
    pollfd p[2] = {{int(Signal), POLLIN, 0}, {TerminationRequest::Fd(), POLLIN, 0}};
    int ready;
    while ((ready = ::poll(p, 2, -1)) < 0 && errno == EINTR) {
    }
    // A termination request wins even when the signal is raised too; a failed poll also gives
    // false.
    return ready > 0 && p[1].revents == 0;
}
