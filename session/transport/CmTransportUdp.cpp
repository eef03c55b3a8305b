// UDP transport: gather writes of whole datagrams, one receive per callback
// into a shared buffer; a datagram that does not fit the buffer is dropped,
// never handed on cut.
#include "session/transport/CmTransportUdp.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

namespace {

// Shared by every UDP transport; only the network thread touches them, and
// only within one call.
iovec s_aIov[CCmTransportUdp::kIovMax];
char s_szRecvBuf[CCmTransportUdp::kRecvBufferSize];
char s_szFlattenBuf[CCmTransportUdp::kFlattenBufferSize];

constexpr DWORD kSocketBufferSize = 0xFFFF;

}  // namespace

CCmTransportUdp::CCmTransportUdp(ICmReactor* pReactor, const CCmInetAddr& aAddrSend)
    : CCmTransportBase(pReactor), m_AddrSend(aAddrSend), m_bRefused(FALSE)
{
    CM_INFO_TRACE_THIS("CCmTransportUdp::CCmTransportUdp");
}

CCmTransportUdp::~CCmTransportUdp()
{
    CM_INFO_TRACE_THIS("CCmTransportUdp::~CCmTransportUdp");
    Close_t(CM_OK);
}

CM_HANDLE CCmTransportUdp::GetHandle() const
{
    return m_SocketUdp.GetHandle();
}

CmResult CCmTransportUdp::Open_t()
{
    CM_ASSERTE_RETURN(m_pReactor, CM_ERROR_NOT_INITIALIZED);
    DWORD dwSize = kSocketBufferSize;
    CmResult rv = SetOption(CM_OPT_TRANSPORT_SOCK_RCVBUF, &dwSize);
    CM_ASSERTE(CM_SUCCEEDED(rv));
    dwSize = kSocketBufferSize;
    rv = SetOption(CM_OPT_TRANSPORT_SOCK_SNDBUF, &dwSize);
    CM_ASSERTE(CM_SUCCEEDED(rv));

    rv = m_pReactor->RegisterHandler(this, READ_MASK | UDP_LINK_MASK);
    if (rv == CM_OK || rv == CM_ERROR_FOUND)
        return CM_OK;
    CM_ERROR_TRACE_THIS("CCmTransportUdp::Open_t, RegisterHandler(READ_MASK) failed! rv=" << rv);
    return rv;
}

CmResult CCmTransportUdp::Close_t(CmResult /*aReason*/)
{
    if (m_SocketUdp.GetHandle() == CM_INVALID_HANDLE)
        return CM_OK;
    // Whoever is registered on the socket being closed goes with it.
    if (m_pReactor)
        m_pReactor->RemoveHandler(this, ALL_EVENTS_MASK);
    m_SocketUdp.Close();
    return CM_OK;
}

CmResult CCmTransportUdp::SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara)
{
    const DWORD dwLen = aData.GetChainedLength();
    CM_ASSERTE(aData.GetChainedLength() <= CCmConnectionManager::UDP_SEND_MAX_LEN);
    if (aPara)
        aPara->m_dwHaveSent = 0;
    if (m_SocketUdp.GetHandle() == CM_INVALID_HANDLE) {
        CM_WARNING_TRACE_THIS("CCmTransportUdp::SendData, socket is invalid.");
        return CM_ERROR_NOT_INITIALIZED;
    }

    DWORD dwFill = aData.FillIov(s_aIov, kIovMax);
    CM_ASSERTE_RETURN(dwFill > 0, CM_OK);

    DWORD dwOffered = 0;
    for (DWORD i = 0; i < dwFill; ++i)
        dwOffered += static_cast<DWORD>(s_aIov[i].iov_len);
    DWORD dwPieces = dwFill;
    if (dwOffered != dwLen && dwLen <= kFlattenBufferSize) {
        // More pieces than one gather write takes: the datagram goes out
        // whole from a copy, never cut after the first pieces.
        aData.Peek(s_szFlattenBuf, dwLen, 0);
        s_aIov[0].iov_base = s_szFlattenBuf;
        s_aIov[0].iov_len = dwLen;
        dwPieces = 1;
    }
    int nSend = -1;
    if (dwOffered == dwLen || dwPieces == 1) {
        nSend = m_SocketUdp.SendV(s_aIov, dwPieces);
        // A port-unreachable answer to an earlier datagram is reported on
        // this call, which then sent nothing: the error is spent, so the
        // datagram goes out again at once (a peer that restarts answers
        // the next one).
        if (nSend < 0 && errno == ECONNREFUSED) {
            NoteRefused_i();
            nSend = m_SocketUdp.SendV(s_aIov, dwPieces);
        }
    } else {
        errno = EMSGSIZE;
    }

    if (nSend < static_cast<int>(dwLen)) {
        const int nErr = errno;
        CM_WARNING_TRACE_THIS("CCmTransportUdp::SendData, sendv() failed! nSend="
                              << nSend << " send_len=" << dwLen << " dwFill=" << dwFill << " addr="
                              << m_AddrSend.GetIpDisplayName() << " port=" << m_AddrSend.GetPort() << " err=" << nErr);
        CM_ASSERTE(nSend <= 0);
        return CM_ERROR_PARTIAL_DATA;
    }
    if (aPara)
        aPara->m_dwHaveSent = static_cast<DWORD>(nSend);
    aData.AdvanceChainedReadPtr(static_cast<DWORD>(nSend));
    CM_ASSERTE(aData.GetChainedLength() == 0);
    return CM_OK;
}

int CCmTransportUdp::OnInput(CM_HANDLE /*aFd*/)
{
    // With MSG_TRUNC the result is the datagram's real length.
    const int nRecv = m_SocketUdp.Recv(s_szRecvBuf, kRecvBufferSize, MSG_TRUNC);
    if (nRecv > static_cast<int>(kRecvBufferSize)) {
        CM_WARNING_TRACE_THIS("CCmTransportUdp::OnInput, datagram longer than the buffer dropped. nRecv="
                              << nRecv << " buffer=" << kRecvBufferSize);
        return 0;
    }
    if (nRecv > 0) {
        m_bRefused = FALSE;
        OnReceiveCallback(s_szRecvBuf, static_cast<DWORD>(nRecv));
        return 0;
    }
    // An empty datagram sets no errno: it is traced with 0 and closes the
    // transport like an error, and so does a port-unreachable answer (no
    // one listens at the peer's port).
    const int nErr = nRecv == 0 ? 0 : errno;
    CM_WARNING_TRACE_THIS("CCmTransportUdp::OnInput, Recv() failed! nRecv=" << nRecv << " err=" << nErr);
    return nErr == EAGAIN || nErr == EWOULDBLOCK ? 0 : -1;
}

void CCmTransportUdp::NoteRefused_i()
{
    // Once per episode: a peer that stays away refuses every datagram.
    if (m_bRefused)
        return;
    m_bRefused = TRUE;
    CM_WARNING_TRACE_THIS("CCmTransportUdp, the peer refused a datagram (port unreachable), addr="
                          << m_AddrSend.GetIpDisplayName() << " port=" << m_AddrSend.GetPort());
}

void CCmTransportUdp::OnReceiveCallback(char* aData, DWORD aLen)
{
    CCmMessageBlock mbOn(aLen, aData, CCmMessageBlock::DONT_DELETE, aLen);
    CM_ASSERTE(m_pSink);
    if (m_pSink)
        m_pSink->OnReceive(mbOn, this, nullptr);
}

CmResult CCmTransportUdp::SetOption(DWORD aCommand, void* aArg)
{
    CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
    switch (aCommand) {
    case CM_OPT_TRANSPORT_SOCK_SNDBUF:
        if (m_SocketUdp.SetOption(SOL_SOCKET, SO_SNDBUF, aArg, sizeof(DWORD)) == -1) {
            CM_ERROR_TRACE_THIS("CCmTransportUdp::SetOption, SetOption(SO_SNDBUF) failed! err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        return CM_OK;
    case CM_OPT_TRANSPORT_TOS:
        return SetTos2Socket(m_SocketUdp, aArg);
    case CM_OPT_TRANSPORT_SOCK_RCVBUF:
        if (m_SocketUdp.SetOption(SOL_SOCKET, SO_RCVBUF, aArg, sizeof(DWORD)) == -1) {
            CM_ERROR_TRACE_THIS("CCmTransportUdp::SetOption, SetOption(SO_RCVBUF) failed! err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        return CM_OK;
    default:
        CM_WARNING_TRACE_THIS("CCmTransportUdp::SetOption, unknow aCommand=" << aCommand << " aArg=" << aArg);
        return CM_ERROR_INVALID_ARG;
    }
}

CmResult CCmTransportUdp::GetOption(DWORD aCommand, void* aArg)
{
    CM_ASSERTE_RETURN(aArg, CM_ERROR_INVALID_ARG);
    switch (aCommand) {
    case CM_OPT_TRANSPORT_FIO_NREAD: {
        int nWaiting = 0;
        if (m_SocketUdp.Control(FIONREAD, &nWaiting) == -1) {
            CM_WARNING_TRACE_THIS("CCmTransportUdp::GetOption, (CM_OPT_TRANSPORT_FIO_NREAD) failed! err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        *static_cast<DWORD*>(aArg) = static_cast<DWORD>(nWaiting);
        return CM_OK;
    }
    case CM_OPT_TRANSPORT_FD:
        *static_cast<CM_HANDLE*>(aArg) = m_SocketUdp.GetHandle();
        return CM_OK;
    case CM_OPT_TRANSPORT_LOCAL_ADDR:
        if (m_SocketUdp.GetLocalAddr(*static_cast<CCmInetAddr*>(aArg)) == -1) {
            CM_WARNING_TRACE_THIS("CCmTransportUdp::GetOption, (CM_OPT_TRANSPORT_LOCAL_ADDR) failed! fd="
                                  << m_SocketUdp.GetHandle() << " err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        return CM_OK;
    case CM_OPT_TRANSPORT_PEER_ADDR:
        *static_cast<CCmInetAddr*>(aArg) = m_AddrSend;
        return CM_OK;
    case CM_OPT_TRANSPORT_SOCK_ALIVE:
        if (m_SocketUdp.GetHandle() == CM_INVALID_HANDLE) {
            *static_cast<BOOL*>(aArg) = FALSE;
            return CM_ERROR_NOT_INITIALIZED;
        }
        *static_cast<BOOL*>(aArg) = TRUE;
        return CM_OK;
    case CM_OPT_TRANSPORT_TRAN_TYPE:
        *static_cast<DWORD*>(aArg) = CCmConnectionManager::CTYPE_UDP;
        return CM_OK;
    case CM_OPT_TRANSPORT_SOCK_RCVBUF:
    case CM_OPT_TRANSPORT_SOCK_SNDBUF: {
        const bool bRcv = aCommand == CM_OPT_TRANSPORT_SOCK_RCVBUF;
        int nLen = static_cast<int>(sizeof(DWORD));
        if (m_SocketUdp.GetOption(SOL_SOCKET, bRcv ? SO_RCVBUF : SO_SNDBUF, aArg, &nLen) == -1) {
            CM_ERROR_TRACE_THIS("CCmTransportUdp::GetOption, GetOption(" << (bRcv ? "SO_RCVBUF" : "SO_SNDBUF")
                                << ") failed! fd=" << m_SocketUdp.GetHandle() << " err=" << errno);
            return CM_ERROR_NETWORK_SOCKET_ERROR;
        }
        return CM_OK;
    }
    default:
        CM_WARNING_TRACE_THIS("CCmTransportUdp::GetOption, unknow aCommand=" << aCommand << " aArg=" << aArg);
        return CM_ERROR_INVALID_ARG;
    }
}
