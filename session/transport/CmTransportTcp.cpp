// TCP transport: one writev per send over the caller's chain; one 16 KiB
// read per reactor callback or receive event.
#include "session/transport/CmTransportTcp.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <new>

#include "toolkit/CmInetAddr.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTrace.h"

namespace {

// Shared by every TCP transport; only the network thread touches them, and
// only within one call.
iovec s_aIov[CCmTransportTcp::kIovMax];
char s_szRecvBuf[CCmTransportTcp::kRecvBufferSize];

// Socket buffer size asked for at open.
constexpr DWORD kSocketBufferSize = 0xFFFF;

}  // namespace

CCmTransportTcp::CCmTransportTcp(ICmReactor* pReactor)
    : CCmTransportBase(pReactor), m_bNeedOnSend(FALSE), m_pThread(nullptr)
{
    if (CCmThreadManager* pManager = CCmThreadManager::Instance())
        m_pThread = pManager->GetThread(CCmThreadManager::TT_CURRENT);
    CM_ASSERTE(m_pThread);
    CM_INFO_TRACE_THIS("CCmTransportTcp::CCmTransportTcp");
}

CCmTransportTcp::~CCmTransportTcp()
{
    CM_INFO_TRACE_THIS("CCmTransportTcp::~CCmTransportTcp");
    Close_t(CM_OK);
}

CM_HANDLE CCmTransportTcp::GetHandle() const
{
    return m_SocketTcp.GetHandle();
}

CmResult CCmTransportTcp::Open_t()
{
    CM_ASSERTE_RETURN(m_pReactor, CM_ERROR_NOT_INITIALIZED);
    DWORD dwSize = kSocketBufferSize;
    SetOption(CM_OPT_TRANSPORT_RCV_BUF_LEN, &dwSize);
    dwSize = kSocketBufferSize;
    SetOption(CM_OPT_TRANSPORT_SND_BUF_LEN, &dwSize);

    const int nNoDelay = 1;
    if (m_SocketTcp.SetOption(IPPROTO_TCP, TCP_NODELAY, &nNoDelay, sizeof(nNoDelay)) == -1)
        CM_ERROR_TRACE_THIS("CCmTransportTcp::Open_t, SetOption(TCP_NODELAY) failed! err=" << errno);

    // Under a write-on-demand reactor writability is asked for while an
    // OnSend is owed, also one that a send before the open left: this
    // registration replaces that send's.
    MASK mask = READ_MASK;
    if (CM_BIT_DISABLED(m_pReactor->GetProperty(), ICmReactor::PROPERTY_WRITE_ON_DEMAND) || m_bNeedOnSend)
        mask |= WRITE_MASK;
    // CM_ERROR_FOUND: the descriptor was still registered for the connector
    // that connected it, and now belongs to this transport.
    const CmResult rv = m_pReactor->RegisterHandler(this, mask);
    if (rv == CM_OK || rv == CM_ERROR_FOUND) {
        PostPutBack_i();
        return CM_OK;
    }
    CM_ERROR_TRACE_THIS("CCmTransportTcp::Open_t, RegisterHandler(READ_MASK|WRITE_MASK) failed!");
    return rv;
}

CmResult CCmTransportTcp::Close_t(CmResult /*aReason*/)
{
    if (m_SocketTcp.GetHandle() == CM_INVALID_HANDLE)
        return CM_OK;
    // Whoever is registered on the socket being closed goes with it.
    if (m_pReactor)
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
    m_SocketTcp.Close();
    return CM_OK;
}

CmResult CCmTransportTcp::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    if (aPara)
        aPara->m_dwHaveSent = 0;
    if (m_SocketTcp.GetHandle() == CM_INVALID_HANDLE) {
        CM_WARNING_TRACE_THIS("CCmTransportTcp::SendData, socket is invalid.");
        return CM_ERROR_NOT_INITIALIZED;
    }

    const DWORD dwFill = aData.FillIov(s_aIov, kIovMax);
    CM_ASSERTE_RETURN(dwFill > 0, CM_OK);

    int nSent = m_SocketTcp.SendV(s_aIov, dwFill);
    if (nSent < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            CM_WARNING_TRACE_THIS("CCmTransportTcp::SendData, sendv() failed! err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        nSent = 0;
    }
    if (nSent > 0) {
        if (aPara)
            aPara->m_dwHaveSent = static_cast<DWORD>(nSent);
        aData.AdvanceChainedReadPtr(static_cast<DWORD>(nSent));
    }
    if (aData.GetChainedLength() == 0)
        return CM_OK;

    // The kernel took less, or the chain had more pieces than one writev
    // takes: the caller sends the rest after OnSend.
    OweOnSend_i();
    return CM_ERROR_PARTIAL_DATA;
}

void CCmTransportTcp::OweOnSend_i()
{
    m_bNeedOnSend = TRUE;
    if (!m_pReactor || CM_BIT_DISABLED(m_pReactor->GetProperty(), ICmReactor::PROPERTY_WRITE_ON_DEMAND))
        return;
    // Before the open nothing is read: what the peer sends meanwhile waits
    // in the socket for the sink.
    m_pReactor->RegisterHandler(this, m_pSink ? READ_MASK | WRITE_MASK : WRITE_MASK);
}

int CCmTransportTcp::OnOutput(CM_HANDLE /*aFd*/)
{
    const BOOL bOnDemand = CM_BIT_ENABLED(m_pReactor->GetProperty(), ICmReactor::PROPERTY_WRITE_ON_DEMAND);
    if (!m_pSink) {
        // Writable before the open: the OnSend stays owed, and the open asks
        // for writability again.
        if (bOnDemand)
            m_pReactor->RemoveHandler(this, WRITE_MASK);
        return 0;
    }
    if (bOnDemand) {
        CM_ASSERTE(m_bNeedOnSend);
        m_pReactor->RegisterHandler(this, READ_MASK);
    } else if (!m_bNeedOnSend) {
        return 0;
    }
    m_bNeedOnSend = FALSE;
    m_pSink->OnSend(this, nullptr);
    return 0;
}

int CCmTransportTcp::OnInput(CM_HANDLE /*aFd*/)
{
    // A receive event that comes after a close reads nothing.
    if (m_SocketTcp.GetHandle() == CM_INVALID_HANDLE)
        return -1;
    if (!m_strPutBack.empty()) {
        // A copy: the sink may disconnect or release this transport inside.
        CCmString strData;
        strData.swap(m_strPutBack);
        CCmMessageBlock mbPut(static_cast<DWORD>(strData.size()), strData.data(), CCmMessageBlock::DONT_DELETE,
                              static_cast<DWORD>(strData.size()));
        CCmComAutoPtr<CCmTransportTcp> pKeep(this);
        if (m_pSink)
            m_pSink->OnReceive(mbPut, this, nullptr);
        if (m_SocketTcp.GetHandle() == CM_INVALID_HANDLE || !m_pSink)
            return 0;
    }
    // One buffer per call; when it was filled and more waits, Recv_i has
    // posted a receive event that brings this back.
    const int nRecv = Recv_i(s_szRecvBuf, kRecvBufferSize);
    if (nRecv <= 0)
        return nRecv;
    // Laid over the shared buffer: no copy, valid only during the call.
    CCmMessageBlock mbOn(static_cast<DWORD>(nRecv), s_szRecvBuf, CCmMessageBlock::DONT_DELETE,
                         static_cast<DWORD>(nRecv));
    CM_ASSERTE(m_pSink);
    if (m_pSink)
        m_pSink->OnReceive(mbOn, this, nullptr);
    return nRecv == static_cast<int>(kRecvBufferSize) ? 0 : -2;
}

void CCmTransportTcp::PutBack(const char* aData, DWORD aLen)
{
    if (aData && aLen > 0)
        m_strPutBack.append(aData, aLen);
}

void CCmTransportTcp::PostPutBack_i()
{
    if (m_strPutBack.empty())
        return;
    ICmEventQueue* pQueue = m_pThread ? m_pThread->GetEventQueue() : nullptr;
    CCmReceiveEvent* pEvent = pQueue ? new (std::nothrow) CCmReceiveEvent(this) : nullptr;
    CM_ASSERTE_RETURN_VOID(pEvent);
    pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
}

CM_HANDLE CCmTransportTcp::DetachHandle(CCmString& aPutBack)
{
    const CM_HANDLE hd = m_SocketTcp.GetHandle();
    if (hd != CM_INVALID_HANDLE && m_pReactor && m_pSink)
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
    m_SocketTcp.SetHandle(CM_INVALID_HANDLE);
    aPutBack.swap(m_strPutBack);
    m_strPutBack.clear();
    return hd;
}

int CCmTransportTcp::RecvOnce_i(char* aBuf, DWORD aLen)
{
    CM_ASSERTE_RETURN(aBuf && aLen > 0, -1);
    const int nRecv = m_SocketTcp.Recv(aBuf, aLen);
    if (nRecv > 0)
        return nRecv;
    if (nRecv == 0)
        return -1;
    const int nErr = errno;
    if (nErr == EAGAIN || nErr == EWOULDBLOCK)
        return -2;
    CM_WARNING_TRACE_THIS("CCmTransportTcp::Recv_i, recv() failed! fd=" << m_SocketTcp.GetHandle()
                          << " err=" << nErr);
    errno = nErr;
    return -1;
}

int CCmTransportTcp::Recv_i(char* aBuf, DWORD aLen)
{
    const int nRecv = RecvOnce_i(aBuf, aLen);
    if (nRecv == -2 || nRecv == static_cast<int>(aLen)) {
        const int nErr = errno;
        int nWaiting = 0;
        if (m_SocketTcp.Control(FIONREAD, &nWaiting) == -1) {
            CM_ERROR_TRACE_THIS("CCmTransportTcp::Recv_i can not access FIONREAD");
        } else if (nWaiting > 0) {
            ICmEventQueue* pQueue = m_pThread ? m_pThread->GetEventQueue() : nullptr;
            CCmReceiveEvent* pEvent = pQueue ? new (std::nothrow) CCmReceiveEvent(this) : nullptr;
            CM_ASSERTE(pQueue);
            if (pEvent)
                pQueue->PostEvent(pEvent, ICmEventQueue::EPRIORITY_NORMAL);
        }
        errno = nErr;
    }
    return nRecv;
}

int CCmTransportTcp::Send_i(const char* aBuf, DWORD aLen)
{
    CM_ASSERTE_RETURN(aBuf && aLen > 0, -1);
    const int nSent = m_SocketTcp.Send(aBuf, aLen);
    if (nSent >= 0)
        return nSent;
    const int nErr = errno;
    if (nErr == EAGAIN || nErr == EWOULDBLOCK)
        return 0;
    CM_WARNING_TRACE_THIS("CCmTransportTcp::Send_i, send() failed! fd=" << m_SocketTcp.GetHandle()
                          << " err=" << nErr);
    errno = nErr;
    return -1;
}

CmResult CCmTransportTcp::SetOption(DWORD aCommand, void* aArg)
{
    CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
    switch (aCommand) {
    case CM_OPT_TRANSPORT_FD: {
        const CM_HANDLE hdNew = *static_cast<CM_HANDLE*>(aArg);
        CM_ASSERTE_RETURN(hdNew == CM_INVALID_HANDLE, CM_ERROR_INVALID_ARG);
        // Forgotten, neither closed nor unregistered: the descriptor moves
        // into another transport.
        m_SocketTcp.SetHandle(CM_INVALID_HANDLE);
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_KEEPALIVE: {
        const DWORD dwTime = *static_cast<DWORD*>(aArg);
        const int nOn = dwTime ? 1 : 0;
        if (m_SocketTcp.SetOption(SOL_SOCKET, SO_KEEPALIVE, &nOn, sizeof(nOn)) == -1) {
            CM_ERROR_TRACE_THIS("CCmTransportTcp::SetOption, SetOption(SO_KEEPALIVE) failed! dwTime="
                                << dwTime << " err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        if (dwTime) {
            const int nIdle = static_cast<int>(dwTime);
            if (m_SocketTcp.SetOption(IPPROTO_TCP, TCP_KEEPIDLE, &nIdle, sizeof(nIdle)) == -1) {
                CM_ERROR_TRACE_THIS("CCmTransportTcp::SetOption, SetOption(TCP_KEEPIDLE) failed! dwTime="
                                    << dwTime << " err=" << errno);
                return CM_ERROR_NETWORK_SOCKET_ERROR;
            }
        }
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_RCV_BUF_LEN:
        return m_SocketTcp.SetOption(SOL_SOCKET, SO_RCVBUF, aArg, sizeof(DWORD)) == -1 ? CM_ERROR_NETWORK_SOCKET_ERROR
                                                                                       : CM_OK;
    case CM_OPT_TRANSPORT_SND_BUF_LEN:
        return m_SocketTcp.SetOption(SOL_SOCKET, SO_SNDBUF, aArg, sizeof(DWORD)) == -1 ? CM_ERROR_NETWORK_SOCKET_ERROR
                                                                                       : CM_OK;
    case CM_OPT_TRANSPORT_TOS:
        return SetTos2Socket(m_SocketTcp, aArg);
    default:
        CM_WARNING_TRACE_THIS("CCmTransportTcp::SetOption, unknow aCommand=" << aCommand << " aArg=" << aArg);
        return CM_ERROR_INVALID_ARG;
    }
}

CmResult CCmTransportTcp::GetOption(DWORD aCommand, void* aArg)
{
    CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
    switch (aCommand) {
    case CM_OPT_TRANSPORT_FIO_NREAD: {
        int nWaiting = 0;
        if (m_SocketTcp.Control(FIONREAD, &nWaiting) == -1) {
            CM_WARNING_TRACE_THIS("CCmTransportTcp::GetOption, (CM_OPT_TRANSPORT_FIO_NREAD) failed! err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        *static_cast<DWORD*>(aArg) = static_cast<DWORD>(nWaiting);
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_FD:
        *static_cast<CM_HANDLE*>(aArg) = m_SocketTcp.GetHandle();
        return CM_OK;
    case CM_OPT_TRANSPORT_LOCAL_ADDR:
        if (m_SocketTcp.GetLocalAddr(*static_cast<CCmInetAddr*>(aArg)) == -1) {
            CM_WARNING_TRACE_THIS("CCmTransportTcp::GetOption, (CM_OPT_TRANSPORT_LOCAL_ADDR) failed! err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        return CM_OK;
    case CM_OPT_TRANSPORT_PEER_ADDR:
        if (m_SocketTcp.GetRemoteAddr(*static_cast<CCmInetAddr*>(aArg)) == -1) {
            CM_WARNING_TRACE_THIS("CCmTransportTcp::GetOption, (CM_OPT_TRANSPORT_PEER_ADDR) failed! err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        return CM_OK;
    case CM_OPT_TRANSPORT_SOCK_ALIVE: {
        BOOL& bAlive = *static_cast<BOOL*>(aArg);
        if (m_SocketTcp.GetHandle() == CM_INVALID_HANDLE) {
            bAlive = FALSE;
            return CM_ERROR_NOT_INITIALIZED;
        }
        // errno stays as the peek left it: the proxy connector reads it.
        char cScratch;
        const int nPeek = m_SocketTcp.Recv(&cScratch, 1, MSG_PEEK | MSG_DONTWAIT);
        bAlive = nPeek > 0 || (nPeek < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? TRUE : FALSE;
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_TRAN_TYPE:
        *static_cast<DWORD*>(aArg) = CCmConnectionManager::CTYPE_TCP;
        return CM_OK;
    case CM_OPT_TRANSPORT_RCV_BUF_LEN:
    case CM_OPT_TRANSPORT_SND_BUF_LEN: {
        int nLen = static_cast<int>(sizeof(DWORD));
        const int nName = aCommand == CM_OPT_TRANSPORT_RCV_BUF_LEN ? SO_RCVBUF : SO_SNDBUF;
        return m_SocketTcp.GetOption(SOL_SOCKET, nName, aArg, &nLen) == -1 ? CM_ERROR_NETWORK_SOCKET_ERROR : CM_OK;
    }
    case CM_OPT_TRANSPORT_TOS:
        // Accepted; a TCP transport does not report its type-of-service byte.
        return CM_OK;
    default:
        CM_WARNING_TRACE_THIS("CCmTransportTcp::GetOption, unknow aCommand=" << aCommand << " aArg=" << aArg);
        return CM_ERROR_INVALID_ARG;
    }
}
