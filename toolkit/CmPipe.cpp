// Wake-up socket pair of the reactor.
#include "toolkit/CmPipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/CmMutex.h"
#include "toolkit/CmTrace.h"

namespace {
// The network layer's failure code; callers tell it from the toolkit's.
const int kCmPipeCloseFailed = 20001;
}  // namespace

CCmPipe::CCmPipe()
{
    // Close() skips invalid ends, so a pair that was never opened can be closed or destroyed
    // without a system call.
    m_Handles[0] = CM_INVALID_HANDLE;
    m_Handles[1] = CM_INVALID_HANDLE;
}

CCmPipe::~CCmPipe()
{
    Close();
}

int CCmPipe::Open(DWORD aSize)
{
    CM_ASSERTE(m_Handles[0] == CM_INVALID_HANDLE && m_Handles[1] == CM_INVALID_HANDLE);
    // Reopening replaces the pair; the old ends would otherwise leak.
    Close();

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == -1) {
        // Tracing may change errno, which the caller reads after -1; the guard puts it back on
        // return.
        CCmErrnoGuard guard;
        CM_ERROR_TRACE_THIS("CCmPipe::Open, socketpair() failed! err=" << errno);
        return -1;
    }
    m_Handles[0] = fds[0];
    m_Handles[1] = fds[1];

    // Clamped before the cast, so 100000 becomes 65535 and a huge DWORD cannot turn into a
    // negative int.
    const int nSize = static_cast<int>(aSize > 0xFFFF ? 0xFFFF : aSize);
    if (::setsockopt(m_Handles[0], SOL_SOCKET, SO_RCVBUF, &nSize, sizeof(nSize)) == -1) {
        CM_ERROR_TRACE_THIS("CCmPipe::Open, setsockopt(0) failde! err=" << errno);
        Close();
        return CM_ERROR_NOT_AVAILABLE;
    }
    if (::setsockopt(m_Handles[1], SOL_SOCKET, SO_SNDBUF, &nSize, sizeof(nSize)) == -1) {
        CM_ERROR_TRACE_THIS("CCmPipe::Open, setsockopt(1) failde! err=" << errno);
        Close();
        return CM_ERROR_NOT_AVAILABLE;
    }
    return 0;
}

int CCmPipe::Close()
{
    int nRet = 0;
    for (CM_HANDLE& h : m_Handles) {
        if (h == CM_INVALID_HANDLE)
            continue;
        if (::close(h) == -1)
            nRet = kCmPipeCloseFailed;
        // Cleared even when close() failed, so a second Close() cannot hit a descriptor number
        // that has since been given to something else.
        h = CM_INVALID_HANDLE;
    }
    return nRet;
}
