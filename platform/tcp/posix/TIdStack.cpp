/*
 * Translates errno values and getaddrinfo results into Windows Sockets numbers through two
 * switches that share no state. WsaResolveCode hands over to WsaCode when the lookup reports a
 * system error, so both paths end in one numbering. Several inputs may share a number, so a result
 * can't be turned back into its errno.
 */
#include "TIdStack.h"

#include <netdb.h>

#include <cerrno>

// The system knows errno values, not Windows Sockets numbers: WsaErrorText is all there is.
std::string TIdStack::SystemErrorText(int /*Code*/) { return {}; }

int TIdStack::WsaCode(int Errno)
{
    using namespace IdWsa;
    switch (Errno) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES:
    case EPERM: return WSAEACCES; // a firewall rule refuses the connect
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    // The process's own limit on open files and the whole system's give the same number, 10024.
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    // EWOULDBLOCK has the same value as EAGAIN on Linux, so a case of its own would be a duplicate
    // and not compile.
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET; // a send on a connection the peer has broken
    // Running out of memory in a socket call gives 10055, while in a name lookup EAI_MEMORY gives
    // 8.
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSASYSCALLFAILURE;
    }
}

int TIdStack::WsaResolveCode(int LookupError, int Errno)
{
    using namespace IdWsa;
    switch (LookupError) {
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_FAIL: return WSANO_RECOVERY;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return WSANO_DATA; // the name exists but has no IPv4 address
    case EAI_MEMORY: return WSA_NOT_ENOUGH_MEMORY;
    case EAI_FAMILY: return WSAEAFNOSUPPORT;
    case EAI_SOCKTYPE: return WSAESOCKTNOSUPPORT;
    case EAI_SERVICE: return WSATYPE_NOT_FOUND;
    case EAI_BADFLAGS: return WSAEINVAL;
    // Errno counts for this result alone: with ETIMEDOUT it gives 10060.
    case EAI_SYSTEM: return WsaCode(Errno);
    // An unlisted result is reported as a lasting failure, 11003, rather than as 11002, which
    // suggests trying again.
    default: return WSANO_RECOVERY;
    }
}
