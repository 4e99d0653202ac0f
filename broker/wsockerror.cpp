/*
 * Brings failures from several numbering schemes into one: errno values and getaddrinfo results
 * become Winsock numbers, and a number becomes readable text. The path runs from a translated
 * platform error to makeBrokerError, which looks up the text and returns an error object holding
 * message, code, action and text. isConnectionLost later judges such an object by its code and
 * action, so its numeric range depends on the numbers that the translations produce. The functions
 * share no changing state; apart from their arguments, only the EAI_SYSTEM case reads something,
 * namely errno.
 */
#include "broker/wsockerror.h"

#include <cerrno>
#include <netdb.h>
#include <utility>

namespace cvn {

// Searches the table from the top and takes the first match. EAGAIN and EWOULDBLOCK are the same
// number on Linux; both rows give 10035, and a table accepts such a repeat where a switch would
// not compile. Different errno values may also meet in one code: EPIPE and ECONNABORTED both
// become 10053, so the original errno cannot be recovered from the result.
int winsockCodeOfErrno(int error)
{
    static const std::pair<int, int> table[] = {
        {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},
        {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},
        {EAGAIN, 10035},          {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},
        {EALREADY, 10037},        {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},
        {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
        {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},        {ENETUNREACH, 10051},
        {ENETRESET, 10052},       {ECONNABORTED, 10053},    {EPIPE, 10053},
        {ECONNRESET, 10054},      {ENOBUFS, 10055},         {ENOMEM, 10055},
        {EISCONN, 10056},         {ENOTCONN, 10057},        {ESHUTDOWN, 10058},
        {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
        {ELOOP, 10062},           {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},       {EUSERS, 10068},
        {EDQUOT, 10069},          {ESTALE, 10070},          {EREMOTE, 10071},
    };
    for (const auto &[posix, winsock] : table) {
        if (posix == error)
            return winsock;
    }
    // The number survives for diagnosis: ENOENT, 2 on Linux, comes back as 2, and brokerErrorText
    // then shows "2". An errno of 0 likewise stays 0.
    return error;
}

// getaddrinfo's results are numbered independently of errno, so an unlisted one is not passed on
// as winsockCodeOfErrno would do; it becomes 11003, the same as EAI_FAIL.
int winsockCodeOfAddrInfo(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EAI_NONAME:
        return 11001;
    case EAI_AGAIN:
        return 11002;
    case EAI_FAIL:
        return 11003;
#ifdef EAI_NODATA
    // Not every platform's headers define this name and the next, hence the guards. Where they
    // exist, both fall through to 11004.
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return 11004;
    case EAI_FAMILY:
        return 10047;
    case EAI_SOCKTYPE:
        return 10044;
    case EAI_SERVICE:
        return 10109;
    case EAI_MEMORY:
        return 10055;
    case EAI_BADFLAGS:
        return 10022;
    case EAI_SYSTEM:
        // EAI_SYSTEM says only that the cause is in errno, so the translation has to happen before
        // another library call overwrites errno.
        return winsockCodeOfErrno(errno);
    default:
        return 11003;
    }
}

// The table also holds codes that neither translation yields, such as 10067 and the broker's own
// from 20001, so callers can pass those numbers directly. A new code needs a row here, or its text
// is just its number.
QString brokerErrorText(int code)
{
    static const std::pair<int, const char *> table[] = {
        {10004, "WSAEINTR - Interrupted function call."},
        {10009, "WSAEBADF - File handle is not valid."},
        {10013, "WXAEACCES - Permission denied."},
        {10014, "WSAEFAULT - Bad address."},
        {10022, "WSAEINVAL - Invalid argument."},
        {10024, "WSAEMFILE - Too many open files."},
        {10035, "WSAEWOULDBLOCK - Resource temporarily unavailable."},
        {10036, "WSAEINPROGRESS - Operation now in progress."},
        {10037, "WSAEALREADY - Operation already in progress."},
        {10038, "WSAENOTSOCK - Socket operation on nonsocket."},
        {10039, "WSAEDESTADDRREQ - Destination address required."},
        {10040, "WSAEMSGSIZE - Message too long."},
        {10041, "WSAEPROTOTYPE - Protocol wrong type for socket."},
        {10042, "WSAENOPROTOOPT - Bad protocol option."},
        {10043, "WSAEPROTONOSUPPORT - Protocol not supported."},
        {10044, "WSAESOCKTNOSUPPORT - Socket type not supported."},
        {10045, "WSAEOPNOTSUPP - Operation not supported."},
        {10046, "WSAEPFNOSUPPORT - Protocol family not supported."},
        {10047, "WSAEAFNOSUPPORT - Address family not supported by protocol family."},
        {10048, "WSAEADDRINUSE - Address already in use."},
        {10049, "WSAEADDRNOTAVAIL - Cannot assign requested address."},
        {10050, "WSAENETDOWN - Network is down."},
        {10051, "WSAENETUNREACH - Network is unreachable."},
        {10052, "WSAENETRESET - Network dropped connection on reset."},
        {10053, "WSAECONNABORTED - Software caused connection abort."},
        {10054, "WSAECONNRESET - Connection reset by peer."},
        {10055, "WSAENOBUFS - No buffer space available."},
        {10056, "WSAEISCONN - Socket is already connected."},
        {10057, "WSAENOTCONN - Socket is not connected."},
        {10058, "WSAESHUTDOWN - Cannot send after socket shutdown."},
        {10059, "WSAETOOMANYREFS - Too many references."},
        {10060, "WSAETIMEDOUT - Connection timed out."},
        {10061, "WSAECONNREFUSED - Connection refused."},
        {10062, "WSAELOOP - Cannot translate name."},
        {10063, "WSAENAMETOOLONG - Name too long."},
        {10064, "WSAEHOSTDOWN - Host is down."},
        {10065, "WSAEHOSTUNREACH - No route to host."},
        {10066, "WSAENOTEMPTY - Directory not empty."},
        {10067, "WSAEPROCLIM - Too many processes."},
        {10068, "WSAEUSERS - User quota exceeded."},
        {10069, "WSAEDQUOT - Disk quota exceeded."},
        {10070, "WSAESTALE - Stale file handle reference."},
        {10071, "WSAEREMOTE - Item is remote."},
        {10091, "WSASYSNOTREADY - Network subsystem is unavailable."},
        {10092, "WSAVERNOTSUPPORTED - Winsock.dll version out of range."},
        {10093, "WSANOTINITIALISED - Successful WSAStartup not yet performed."},
        {10109, "WSATYPE_NOT_FOUND - Class type not found."},
        {11001, "WSAHOST_NOT_FOUND - Host not found."},
        {11002, "WSATRY_AGAIN - Nonauthoritative host not found."},
        {11003, "WSANO_RECOVERY - This is a nonrecoverable error."},
        {11004, "WSANO_DATA - Valid name, no data record of requested type."},
        {20001, "Insufficient Heap"},
        {20002, "M Error - Use ^PBTER"},
        {20004, "Sign-on was not completed."},
        {20005, "BrokerConnections list could not be created"},
        {20006, "RpcVersion cannot be empty.\rDefault is 0 (zero)."},
        {20007, "Could not log on using STS token."},
        {20008, "Server unable to read input data correctly."},
        {20100,
         "System was out of memory, executable file was corrupt, or relocations were "
         "invalid."},
        {20102, "File was not found."},
        {20103, "Path was not found."},
        {20105,
         "Attempt was made to dynamically link to a task, or there was a sharing or "
         "network-protection error."},
        {20106, "Library required separate data segments for each task."},
        {20108, "There was insufficient memory to start the application."},
        {20110, "Windows version was incorrect."},
        {20111,
         "Executable file was invalid. Either it was not a Windows application or there "
         "was an error in the .EXE image."},
        {20112, "Application was designed for a different operating system."},
        {20201, "Remote procedure not registered to application."},
    };
    // Answered before the search, because 0 has no row and would otherwise come out as the text
    // "0".
    if (code == 0)
        return QStringLiteral("No error code returned");
    for (const auto &[number, text] : table) {
        if (number == code)
            return QString::fromLatin1(text);
    }
    return QString::number(code);
}

// Builds the error but does not throw it; that is left to the caller. For action "connect" and
// code 10061 the last line of the message reads "Error was: WSAECONNREFUSED - Connection
// refused.", while code, action and text are also handed over separately so that handlers need not
// parse the message.
EBrokerError makeBrokerError(const QString &action, int code)
{
    const QString text = brokerErrorText(code);
    return EBrokerError(QStringLiteral("Error encountered.\r\nFunction was: ") + action
                            + QStringLiteral("\r\nError was: ") + text,
                        code, action, text);
}

bool isConnectionLost(const EBrokerError &error)
{
    // Both ends of the range count. A reset connection (ECONNRESET, 10054) is lost; a time-out
    // (10060) or a refused connection (10061) is not. The action is compared exactly, including
    // case, and qualifies whatever the code is, so rewording "connection lost" where such errors
    // are raised would break this test.
    return (error.Code >= 10050 && error.Code <= 10058)
        || error.Action == QLatin1String("connection lost");
}

} // namespace cvn
