// Socket wrappers of the reader's runtime, tracing into its "Log" object.
#include "t120/ArmRuntimeSocket.h"

#include "t120/ArmRuntimeTrace.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdio>

namespace rvnarm {

namespace {

constexpr int kAttempts = 4;
constexpr uint32_t kInfo = 1;

struct ErrorName {
    int nErrno;
    const char* lpszName;
};

constexpr ErrorName kSendErrors[] = {
    {EBADF, "EBADF"},       {EINVAL, "EINVAL"},     {EMSGSIZE, "EMSGSIZE"},         {ENOMEM, "ENOMEM"},
    {ENOSR, "ENOSR"},       {ENOTSOCK, "ENOTSOCK"}, {ECONNABORTED, "ECONNABORTED"}, {ECONNRESET, "ECONNRESET"},
};

constexpr ErrorName kRecvErrors[] = {
    {EBADF, "EBADF"},   {EIO, "EIO"},       {ENOMEM, "ENOMEM"},             {ENOSR, "ENOSR"},
    {ENOTSOCK, "ENOTSOCK"}, {ESTALE, "ESTALE"}, {ECONNABORTED, "ECONNABORTED"}, {ECONNRESET, "ECONNRESET"},
};

// Runs the call up to four times while a signal interrupts it, then sorts
// its error: 0 for four interruptions (with lpszInterrupted at the info
// level) and for "try again", -1 otherwise, with a line for each error but
// a closed pipe.
template <typename Call, size_t N>
int RunSocketCall(Call call, const char* lpszInterrupted, const char* lpszPrefix, const ErrorName (&names)[N])
{
    for (int nAttempt = 0; nAttempt < kAttempts; ++nAttempt) {
        const ssize_t n = call();
        if (n >= 0)
            return static_cast<int>(n);
        const int nErrno = errno;
        if (nErrno == EINTR)
            continue;
        if (nErrno == EAGAIN || nErrno == EWOULDBLOCK)
            return 0;
        if (nErrno == EPIPE)
            return -1;
        char achLine[128];
        const char* lpszName = nullptr;
        for (const ErrorName& e : names) {
            if (e.nErrno == nErrno)
                lpszName = e.lpszName;
        }
        if (lpszName)
            std::snprintf(achLine, sizeof(achLine), "%s %s", lpszPrefix, lpszName);
        else
            std::snprintf(achLine, sizeof(achLine), "%s : %d", lpszPrefix, nErrno);
        g_logObj.LogString(achLine);
        return -1;
    }
    g_logObj.TraceString(kInfo, lpszInterrupted);
    return 0;
}

}  // namespace

int SockSend(int nSocket, const void* pData, int nLength, int nFlags)
{
    if (nLength < 0)
        return -1;
    return RunSocketCall([&] { return ::send(nSocket, pData, static_cast<size_t>(nLength), nFlags); },
                         "Interrupted too many times in SockSend()", "Socket send() returns error", kSendErrors);
}

int SockRecv(int nSocket, void* pBuf, int nSize, int nFlags)
{
    if (nSize < 0)
        return -1;
    return RunSocketCall([&] { return ::recv(nSocket, pBuf, static_cast<size_t>(nSize), nFlags); },
                         "Interrupted too many times in SockRecv()", "Socket recv() returns error", kRecvErrors);
}

int SockIOCtl(int nDescriptor, int32_t lRequest, uint32_t* pdwValue)
{
    if (pdwValue)
        *pdwValue = 0;
    // Request numbers with the top bit set must not be sign-extended.
    const unsigned long ulRequest = static_cast<uint32_t>(lRequest);
    for (int nAttempt = 0; nAttempt < kAttempts; ++nAttempt) {
        if (::ioctl(nDescriptor, ulRequest, pdwValue) == 0 || errno != EINTR)
            return 0;
    }
    g_logObj.TraceString(kInfo, "Interrupted too many in SockIOCtl()");
    return 0;
}

}  // namespace rvnarm
