// Socket wrappers; failures other than "try again" and a closed pipe are
// reported as lines to the "Log" trace object.
#include "base/OXSocket.h"

#include "base/OXTrace.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

constexpr uint32_t kErrorLineSize = 512;

struct ErrorName {
    int nErrno;
    const char* lpszName;
};

constexpr ErrorName kRecvErrors[] = {
    {EBADF, "EBADF"}, {ENOMEM, "ENOMEM"}, {ENOSR, "ENOSR"},
    {ENOTSOCK, "ENOTSOCK"}, {EIO, "EIO"}, {ESTALE, "ESTALE"},
};

constexpr ErrorName kSendErrors[] = {
    {EBADF, "EBADF"}, {ENOMEM, "ENOMEM"}, {ENOSR, "ENOSR"},
    {ENOTSOCK, "ENOTSOCK"}, {EINVAL, "EINVAL"}, {EMSGSIZE, "EMSGSIZE"},
};

// Runs a socket call again while a signal interrupts it, then sorts its
// error: nTryAgain for "try again", -1 otherwise, with a line for the errors
// worth telling.
template <typename Call, size_t N>
int RunSocketCall(Call call, int nTryAgain, const char* lpszPrefix, const ErrorName (&names)[N])
{
    ssize_t n;
    do {
        n = call();
    } while (n < 0 && errno == EINTR);
    if (n >= 0)
        return static_cast<int>(n);
    const int nErrno = errno;
    if (nErrno == EAGAIN || nErrno == EWOULDBLOCK)
        return nTryAgain;
    if (nErrno == EPIPE)
        return -1;
    char achLine[kErrorLineSize];
    CTraceObj2::CTextFormator formator(achLine, sizeof(achLine));
    formator << lpszPrefix;
    const char* lpszName = nullptr;
    for (const ErrorName& e : names) {
        if (e.nErrno == nErrno)
            lpszName = e.lpszName;
    }
    if (lpszName)
        formator << " " << lpszName;
    else
        formator << " : " << nErrno;
    g_logObj.LogString(formator);
    return -1;
}

}  // namespace

int SockRecv(int nSocket, void* pBuf, int nSize, int nFlags)
{
    if (nSize < 0)
        return -1;
    // 0 is the peer's orderly close, so "nothing yet" needs its own answer.
    return RunSocketCall([&] { return ::recv(nSocket, pBuf, static_cast<size_t>(nSize), nFlags); },
                         OX_SOCK_WOULD_BLOCK, "Socket recv() returns error", kRecvErrors);
}

int SockSend(int nSocket, const void* pData, int nLength, int nFlags)
{
    if (nLength < 0)
        return -1;
    return RunSocketCall([&] { return ::send(nSocket, pData, static_cast<size_t>(nLength), nFlags); }, 0,
                         "Socket send() returns error", kSendErrors);
}

int SockIOCtl(int nDescriptor, OXLONG lRequest, OXDWORD* pdwValue)
{
    if (pdwValue)
        *pdwValue = 0;
    // Request numbers with the top bit set must not be sign-extended.
    const unsigned long ulRequest = static_cast<uint32_t>(lRequest);
    int r;
    do {
        r = ::ioctl(nDescriptor, ulRequest, pdwValue);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : -1;
}
