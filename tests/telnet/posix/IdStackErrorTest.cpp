// The Windows Sockets numbers and texts of socket and lookup errors. Windows Sockets reports its
// own numbers: the errno and lookup mappings exist on POSIX only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>

#include "TIdStack.h"

using ::testing::StrEq;
using ::testing::ThrowsMessage;

namespace {

// Every error a connect, send, receive, bind or socket call can give, as Windows Sockets numbers it.
TEST(IdStack, SocketErrorsHaveTheirWindowsNumbersAndTexts)
{
    // Several errno values share one Windows number, such as EACCES and EPERM (10013) or
    // ECONNRESET and EPIPE (10054), so the mapping can't be turned back into an errno. Rows that
    // share a number must also share its text, because the message is found from the number.
    const struct {
        int error;
        int code;
        const char* text;
    } cases[] = {
        {EINTR, 10004, "Interrupted function call."},
        {EBADF, 10009, "File handle is not valid."},
        {EACCES, 10013, "Permission denied."},
        {EPERM, 10013, "Permission denied."},
        {EFAULT, 10014, "Bad address."},
        {EINVAL, 10022, "Invalid argument."},
        {EMFILE, 10024, "Too many open files."},
        {ENFILE, 10024, "Too many open files."},
        {EAGAIN, 10035, "Resource temporarily unavailable."},
        {EINPROGRESS, 10036, "Operation now in progress."},
        {EALREADY, 10037, "Operation already in progress."},
        {ENOTSOCK, 10038, "Socket operation on nonsocket."},
        {EDESTADDRREQ, 10039, "Destination address required."},
        {EMSGSIZE, 10040, "Message too long."},
        {EPROTOTYPE, 10041, "Protocol wrong type for socket."},
        {ENOPROTOOPT, 10042, "Bad protocol option."},
        {EPROTONOSUPPORT, 10043, "Protocol not supported."},
        {ESOCKTNOSUPPORT, 10044, "Socket type not supported."},
        {EOPNOTSUPP, 10045, "Operation not supported."},
        {EPFNOSUPPORT, 10046, "Protocol family not supported."},
        {EAFNOSUPPORT, 10047, "Address family not supported by protocol family."},
        {EADDRINUSE, 10048, "Address already in use."},
        {EADDRNOTAVAIL, 10049, "Cannot assign requested address."},
        {ENETDOWN, 10050, "Network is down."},
        {ENETUNREACH, 10051, "Network is unreachable."},
        {ENETRESET, 10052, "Network dropped connection on reset."},
        {ECONNABORTED, 10053, "Software caused connection abort."},
        {ECONNRESET, 10054, "Connection reset by peer."},
        {EPIPE, 10054, "Connection reset by peer."},
        {ENOBUFS, 10055, "No buffer space available."},
        {ENOMEM, 10055, "No buffer space available."},
        {EISCONN, 10056, "Socket is already connected."},
        {ENOTCONN, 10057, "Socket is not connected."},
        {ESHUTDOWN, 10058, "Cannot send or receive after socket is closed."},
        {ETIMEDOUT, 10060, "Connection timed out."},
        {ECONNREFUSED, 10061, "Connection refused."},
        {ELOOP, 10062, "Cannot translate name."},
        {ENAMETOOLONG, 10063, "Name too long."},
        {EHOSTDOWN, 10064, "Host is down."},
        {EHOSTUNREACH, 10065, "No route to host."},
        {ENOENT, 10107, "System call failure."}, // no socket call gives it
    };
    // Each row is checked twice: the number by itself, then the whole exception. For EINTR the
    // message must be exactly "Socket Error # 10004", a carriage return and line feed, then
    // "Interrupted function call." with no line break after it.
    for (const auto& c : cases) {
        EXPECT_EQ(TIdStack::WsaCode(c.error), c.code) << c.error;
        // The call sits in a lambda because ThrowsMessage runs a callable and inspects what it
        // throws. Returning normally or throwing an unrelated type fails the row too.
        EXPECT_THAT([&] { TIdStack::RaiseSocketError(c.error); },
                    ThrowsMessage<EIdSocketError>(StrEq("Socket Error # " + std::to_string(c.code) + "\r\n" + c.text)));
    }
}

TEST(IdStack, LookupErrorsHaveTheirWindowsNumbersAndTexts)
{
    // Lookup results are getaddrinfo's own numbers, not errno values, so they need a mapping of
    // their own. The second field is the errno that goes with the result. It carries information
    // only for EAI_SYSTEM, which means that the reason is in errno: there EMFILE becomes 10024, as
    // it does for a socket call.
    const struct {
        int result, error;
        int code;
        const char* text;
    } cases[] = {
        {EAI_NONAME, 0, 11001, "Host not found."},
        {EAI_AGAIN, 0, 11002, "Nonauthoritative host not found."},
        {EAI_FAIL, 0, 11003, "This is a nonrecoverable error."},
        {EAI_NODATA, 0, 11004, "Valid name, no data record of requested type."},
        {EAI_ADDRFAMILY, 0, 11004, "Valid name, no data record of requested type."},
        {EAI_MEMORY, 0, 8, "Insufficient memory available."},
        {EAI_FAMILY, 0, 10047, "Address family not supported by protocol family."},
        {EAI_SOCKTYPE, 0, 10044, "Socket type not supported."},
        {EAI_SERVICE, 0, 10109, "Class type not found."},
        {EAI_BADFLAGS, 0, 10022, "Invalid argument."},
        {EAI_SYSTEM, EMFILE, 10024, "Too many open files."},
    };
    for (const auto& c : cases) {
        // The two steps are chained: the text is looked up from the Windows number just computed,
        // not from the lookup result, so a wrong number usually fails both checks.
        const int code = TIdStack::WsaResolveCode(c.result, c.error);
        EXPECT_EQ(code, c.code) << c.result;
        EXPECT_EQ(TIdStack::WsaErrorText(code), c.text) << c.result;
    }
    // A failing lookup by the real resolver must surface as the same exception type and message
    // layout as a socket error, with the number and text of the EAI_NONAME row.
    EXPECT_THAT([] { TIdStack::ResolveHost(""); },
                ThrowsMessage<EIdSocketError>(StrEq("Socket Error # 11001\r\nHost not found.")));
}

} // namespace
