// The select() loop and its wake-up socket pair.
#include "toolkit/CmReactorSelect.h"

#include <sys/select.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "toolkit/CmSocket.h"
#include "toolkit/CmTrace.h"

namespace {

// Socket buffers of the wake-up pair.
constexpr DWORD kNotifyBufferSize = 0xFFFF;
// Result of a channel that could not be switched to non-blocking.
constexpr CmResult kNetworkErrorCode = 20001;
// Size of one wake-up record on the socket pair.
constexpr size_t kRecordSize = 8;

// Masks delivered for a readable and a writable descriptor.
constexpr ACmEventHandler::MASK kReadableMask =
    ACmEventHandler::ACCEPT_MASK | ACmEventHandler::CONNECT_MASK | ACmEventHandler::READ_MASK;
constexpr ACmEventHandler::MASK kWritableMask = ACmEventHandler::CONNECT_MASK | ACmEventHandler::WRITE_MASK;

// A descriptor the toolkit does not own, seen through the IPC base so its
// flags can be switched.
class CCmForeignHandle : public CCmIPCBase
{
public:
    explicit CCmForeignHandle(CM_HANDLE aHandle) { m_Handle = aHandle; }
};

}  // namespace

CCmReactorNotifyPipe::CCmReactorNotifyPipe() : m_pReactor(nullptr) {}

CCmReactorNotifyPipe::~CCmReactorNotifyPipe()
{
    Close();
}

CmResult CCmReactorNotifyPipe::Open(CCmReactorBase* aReactor)
{
    CM_ASSERTE(!m_pReactor);
    CM_ASSERTE_RETURN(aReactor, CM_ERROR_INVALID_ARG);
    m_pReactor = aReactor;

    CmResult rv;
    {
        CCmMutexGuardT<CCmMutexThread> guard(m_WriteMutex);
        rv = m_PipeNotify.Open(kNotifyBufferSize);
    }
    if (rv == CM_OK) {
        if (CCmForeignHandle(m_PipeNotify.GetReadHandle()).Enable(CCmIPCBase::NON_BLOCK) == -1) {
            CM_ERROR_TRACE_THIS("CCmReactorNotifyPipe::Open, Enable(NON_BLOCK) failed! err=" << errno);
            rv = kNetworkErrorCode;
        }
    }
    if (rv == CM_OK)
        rv = m_pReactor->RegisterHandler(this, ACmEventHandler::READ_MASK);
    if (rv != CM_OK) {
        Close();
        return rv;
    }
    CM_INFO_TRACE_THIS("CCmReactorNotifyPipe::Open, read_fd=" << m_PipeNotify.GetReadHandle()
                       << " write_fd=" << m_PipeNotify.GetWriteHandle());
    return CM_OK;
}

CmResult CCmReactorNotifyPipe::Close()
{
    if (m_pReactor) {
        m_pReactor->RemoveHandler(this, ACmEventHandler::ALL_EVENTS_MASK);
        m_pReactor = nullptr;
    }
    CCmMutexGuardT<CCmMutexThread> guard(m_WriteMutex);
    return m_PipeNotify.Close();
}

CmResult CCmReactorNotifyPipe::Notify(ACmEventHandler* aEh, ACmEventHandler::MASK aMask)
{
    // Taken first: a plain wake-up names this channel's own read end, which
    // the loop thread may be closing.
    CCmMutexGuardT<CCmMutexThread> guard(m_WriteMutex);
    const CM_HANDLE fdWrite = m_PipeNotify.GetWriteHandle();
    if (fdWrite == CM_INVALID_HANDLE) {
        CM_WARNING_TRACE_THIS("CCmReactorNotifyPipe::Notify, WriteHandle INVALID.");
        return CM_ERROR_NOT_INITIALIZED;
    }
    int32_t fd = CM_INVALID_HANDLE;
    if (aEh) {
        fd = aEh->GetHandle();
        CM_ASSERTE(fd != CM_INVALID_HANDLE);
    }
    const int32_t mask = aMask;
    unsigned char record[kRecordSize];
    memcpy(record, &fd, sizeof(fd));
    memcpy(record + sizeof(fd), &mask, sizeof(mask));

    // Not waited on: a pair left full (the loop has ended and reads no more)
    // would hold the write lock, and with it Close, for ever. A full pair is
    // reported like a short write; the record, 8 bytes, goes whole or not at all.
    const ssize_t nSend = ::send(fdWrite, record, sizeof(record), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (nSend < static_cast<ssize_t>(sizeof(record))) {
        CM_ERROR_TRACE_THIS("CCmReactorNotifyPipe::Notify, nSend=" << static_cast<long>(nSend) << " fd=" << fd
                            << " err=" << errno);
        return CM_ERROR_UNEXPECTED;
    }
    return CM_OK;
}

CM_HANDLE CCmReactorNotifyPipe::GetHandle() const
{
    return m_PipeNotify.GetReadHandle();
}

int CCmReactorNotifyPipe::OnInput(CM_HANDLE aFd)
{
    const CM_HANDLE fdRead = m_PipeNotify.GetReadHandle();
    CM_ASSERTE(aFd == fdRead);

    unsigned char record[kRecordSize];
    const ssize_t nRecv = ::recv(fdRead, record, sizeof(record), 0);
    if (nRecv < static_cast<ssize_t>(sizeof(record))) {
        CM_ERROR_TRACE_THIS("CCmReactorNotifyPipe::OnInput, nRecv=" << static_cast<long>(nRecv) << " fd=" << fdRead
                            << " err=" << errno);
        return 0;
    }
    int32_t fd;
    int32_t mask;
    memcpy(&fd, record, sizeof(fd));
    memcpy(&mask, record + sizeof(fd), sizeof(mask));
    if (fd == fdRead)
        return 0;

    CM_ASSERTE_RETURN(m_pReactor, 0);
    m_pReactor->ProcessHandleEvent(fd, mask, CM_OK, TRUE);
    return 0;
}

CCmReactorSelect::CCmReactorSelect() : CCmReactorBase(PROPERTY_WRITE_ON_DEMAND) {}

CCmReactorSelect::~CCmReactorSelect()
{
    m_Notify.Close();
}

CmResult CCmReactorSelect::Open()
{
    CmResult rv = CCmReactorBase::Open();
    if (rv == CM_OK)
        rv = m_Notify.Open(this);
    if (rv != CM_OK) {
        Close();
        CM_ERROR_TRACE_THIS("CCmReactorSelect::Open, failed! rv=" << rv);
        return rv;
    }
    SetStartFlag();
    CM_INFO_TRACE_THIS("CCmReactorSelect::Open()");
    return CM_OK;
}

CmResult CCmReactorSelect::NotifyHandler(ACmEventHandler* aEh, ACmEventHandler::MASK aMask)
{
    return m_Notify.Notify(aEh, aMask);
}

CmResult CCmReactorSelect::RunEventLoop()
{
    CM_INFO_TRACE_THIS("CCmReactorSelect::RunEventLoop");
    m_Est.EnsureSingleThread();

    while (!IsFlagStopped()) {
        CCmTimeValue tvRemain = CCmTimeValue::s_tvMax;
        if (m_pTimerQueue)
            m_pTimerQueue->CheckExpire(&tvRemain);

        fd_set fsRead;
        fd_set fsWrite;
        fd_set fsException;
        FD_ZERO(&fsRead);
        FD_ZERO(&fsWrite);
        FD_ZERO(&fsException);
        const int nMaxFd = m_EhRepository.FillFdSets(fsRead, fsWrite, fsException);
        CM_ASSERTE(nMaxFd >= 0);

        timeval tvSelect;
        timeval* pTimeout = nullptr;
        if (!(tvRemain == CCmTimeValue::s_tvMax)) {
            tvSelect.tv_sec = tvRemain.GetSec();
            tvSelect.tv_usec = tvRemain.GetUsec();
            pTimeout = &tvSelect;
        }

        const int nSelect = ::select(nMaxFd + 1, &fsRead, &fsWrite, &fsException, pTimeout);
        if (nSelect == 0 || (nSelect == -1 && errno == EINTR))
            continue;
        if (nSelect == -1) {
            CM_ERROR_TRACE_THIS("CCmReactorSelect::RunEventLoop, select() failed! nMaxFd=" << nMaxFd
                                << " err=" << errno);
            return CM_ERROR_FAILURE;
        }

        // Only descriptors whose slot is used are served.
        CCmEventHandlerRepository::CElement ele;
        for (int fd = 0; fd <= nMaxFd; ++fd) {
            if (FD_ISSET(fd, &fsRead) && m_EhRepository.Find(fd, ele) == CM_OK)
                ProcessHandleEvent(fd, kReadableMask, CM_OK, FALSE);
        }
        for (int fd = 0; fd <= nMaxFd; ++fd) {
            if (FD_ISSET(fd, &fsWrite) && m_EhRepository.Find(fd, ele) == CM_OK)
                ProcessHandleEvent(fd, kWritableMask, CM_OK, FALSE);
        }
    }
    return CM_OK;
}

CmResult CCmReactorSelect::StopEventLoop()
{
    m_bStoppedFlag.store(TRUE, std::memory_order_release);
    // Refuse later posts under the queue's lock, so none slips in after the
    // loop has drained it for the last time.
    CCmEventQueueBase::Stop();
    m_Notify.Notify(&m_Notify, ACmEventHandler::NULL_MASK);
    return CM_OK;
}

CmResult CCmReactorSelect::Close()
{
    m_Notify.Close();
    return CCmReactorBase::Close();
}
