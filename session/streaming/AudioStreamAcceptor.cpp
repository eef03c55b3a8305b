// The stream's data connection and the sink of its transport.
#include "session/streaming/AudioStreamAcceptor.h"

#include <unistd.h>

#include <memory>
#include <new>

#include "session/streaming/Session.h"
#include "session/streaming/StreamingClientUdpConnection.h"
#include "session/transport/CmBoundUdpSockets.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

// A sink serves one connection and can end in two ways: it deletes itself when the connection
// fails or closes, or the acceptor deletes it in Reset or its destructor. ForgetSink keeps the two
// from both happening. The address text is converted into m_AddrRemote here, and the pointer
// itself is not kept.
CTcpUdpTransportSink::CTcpUdpTransportSink(CAudioStreamAcceptor* pAcceptor, const char* lpcAddr, const WORD& wPort,
                                           const DWORD& dwConfID)
    : m_pAcceptor(pAcceptor), m_pszAddrRemote(nullptr), m_wPortRemote(wPort), m_dwConfID(dwConfID),
      m_dwRTSPSessionID(0)
{
    CM_ASSERTE(lpcAddr);
    if (lpcAddr)
        m_AddrRemote.Set(lpcAddr, wPort);
}

CTcpUdpTransportSink::~CTcpUdpTransportSink()
{
    // Covers deletion by the acceptor while the connection is still up. Paths that have already
    // disconnected and cleared the pointer pass through without a second Disconnect.
    if (m_pTransport.Get())
        m_pTransport->Disconnect(CM_OK);
    m_pTransport = nullptr;
}

// Gives up a connection that never got as far as being opened. The object is gone on return, so a
// caller must return at once without touching a member.
void CTcpUdpTransportSink::Abandon()
{
    if (m_pTransport.Get())
        m_pTransport->Disconnect(CM_OK);
    // The acceptor has to drop its pointer before the delete, or its Reset or destructor would
    // delete this sink again.
    m_pAcceptor->ForgetSink(this);
    delete this;
}

// Takes the new transport through its start: check, open with this sink, announce, then tell the
// acceptor. The session id must be set before this call, because the announcement carries it.
void CTcpUdpTransportSink::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                               ICmAcceptorConnectorId* /*aRequestID*/)
{
    CM_INFO_TRACE_THIS("CTcpUdpTransportSink::OnConnectIndication(),result = "
                       << aResult << ",pTransport = " << static_cast<const void*>(pTransport));
    // Stored before the result is examined, so that Abandon can also disconnect a transport that
    // came along with an error.
    m_pTransport = pTransport;
    if (aResult != CM_OK || !pTransport) {
        Abandon();
        return;
    }
    CCmInetAddr peer;
    // The address is not used any further; the query decides whether the transport is opened at
    // all.
    CmResult rv = pTransport->GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &peer);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CTcpUdpTransportSink::OnConnectIndication(), GetOption() Failed, cmResult = " << rv);
        Abandon();
        return;
    }
    rv = pTransport->OpenWithSink(this);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CTcpUdpTransportSink::OnConnectIndication(), OpenWithSink() Failed cmResult = " << rv);
        m_pTransport->Disconnect(CM_OK);
        // Cleared so that the destructor, run by the delete below, does not disconnect a second
        // time.
        m_pTransport = nullptr;
        // Copied to a local because m_pAcceptor can no longer be read once this object is deleted,
        // and the acceptor still has to hear of the failure.
        CAudioStreamAcceptor* pAcceptor = m_pAcceptor;
        pAcceptor->ForgetSink(this);
        delete this;
        pAcceptor->OnRemoteDisconnect(rv);
        return;
    }
    // Announces the conference and session ids as the first data sent from here on the new
    // connection, before the session learns that it is up.
    CStreamingClientUdpConnection announce(m_dwConfID, m_dwRTSPSessionID);
    CCmMessageBlock* pMsgBlk = announce.GetPDUData();
    CM_ASSERTE(pMsgBlk);
    if (pMsgBlk) {
        rv = m_pTransport->SendData(*pMsgBlk, nullptr);
        CM_ASSERTE(CM_SUCCEEDED(rv));
    }
    m_pAcceptor->OnRemoteConnect(CM_OK);
}

void CTcpUdpTransportSink::OnReceive(CCmMessageBlock& aData, ICmTransport* pTransport,
                                     CCmTransportParameter* /*pParam*/)
{
    CM_ASSERTE(pTransport);
    CM_ASSERTE(pTransport == m_pTransport.Get());
    if (!m_pTransport.Get())
        return;
    CCmInetAddr local;
    const CmResult rv = m_pTransport->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &local);
    if (CM_FAILED(rv)) {
        CM_WARNING_TRACE_THIS("CTcpUdpTransportSink::OnReceive(), GetOption() Failed, cmResult = " << rv);
        return;
    }
    // Passes on the address of the caller's block; no copy is made here. The port is this end's
    // own, not the sender's.
    m_pAcceptor->OnRemoteDataReceive(&aData, local.GetPort());
}

void CTcpUdpTransportSink::OnSend(ICmTransport* /*pTransport*/, CCmTransportParameter* /*pParam*/)
{
    CM_INFO_TRACE_THIS("CTcpUdpTransportSink::OnSend()");
}

// The order matters: release the transport, make the acceptor forget this sink, delete it, and
// only then report. The session's handler thus runs when no pointer to this sink is left in the
// acceptor, and nothing here touches the acceptor afterwards.
void CTcpUdpTransportSink::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CTcpUdpTransportSink::OnDisconnect(),reason = "
                       << aReason << "pTransport = " << static_cast<const void*>(pTransport));
    CM_ASSERTE(pTransport == m_pTransport.Get());
    if (m_pTransport.Get())
        m_pTransport->Disconnect(CM_OK);
    m_pTransport = nullptr;
    CAudioStreamAcceptor* pAcceptor = m_pAcceptor;
    pAcceptor->ForgetSink(this);
    delete this;
    pAcceptor->OnRemoteDisconnect(aReason);
}

// Only the timer object is created and later deleted here; session, managers and time value are
// borrowed and must outlive their use. The non-throwing new can leave m_pTimer null, which is why
// CancelTimer tests it.
CAudioStreamAcceptor::CAudioStreamAcceptor(CSession* pSession, CCmConnectionManager* pConnManager,
                                           CCmChannelManager* pChannelManager, CCmTimeValue* pTimeValue)
    : m_pSession(pSession), m_pConnManager(pConnManager), m_pChannelManager(pChannelManager),
      m_pTimer(new (std::nothrow) CCmTimerWrapperID()), m_pTimeValue(pTimeValue), m_ctConnectType(CSession::CMRGT_NONE),
      m_pTcpUdpSink(nullptr), m_pszAddrRemote(nullptr), m_wPortRemote(0), m_dwConfID(0)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::CAudioStreamAcceptor()");
}

CAudioStreamAcceptor::~CAudioStreamAcceptor()
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::~CAudioStreamAcceptor()");
    CancelTimer();
    delete m_pTimer;
    m_pTimer = nullptr;
    // A sink still current belongs to nobody else: its transport goes too.
    delete m_pTcpUdpSink;
    m_pTcpUdpSink = nullptr;
    // StartUDPListen gave the connector this object as its callback target, so a pending connect
    // has to be cancelled before the object disappears.
    if (m_pUDPConnector.Get())
        m_pUDPConnector->CancelConnect(CM_OK);
    m_pUDPConnector = nullptr;
    // Done after the connector is cancelled, so that a socket it has not taken by now can be
    // fetched back and closed.
    ReleaseReservation();
}

void CAudioStreamAcceptor::CancelTimer()
{
    if (m_pTimer)
        m_pTimer->Cancel();
}

DWORD CAudioStreamAcceptor::SetAddr(const char* lpcAddr)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::SetAddr(),addr = " << (lpcAddr ? lpcAddr : "(null)"));
    CM_ASSERTE(lpcAddr);
    // Only the pointer is kept. The caller's string must stay valid until OnConnectIndication has
    // built the sink from it.
    m_pszAddrRemote = lpcAddr;
    return CM_OK;
}

DWORD CAudioStreamAcceptor::SetPort(const WORD& wPort)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::SetPort(),port = " << wPort);
    m_wPortRemote = wPort;
    return CM_OK;
}

DWORD CAudioStreamAcceptor::SetConfID(const DWORD& dwConfID)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::SetConfID(),conf id = " << dwConfID);
    m_dwConfID = dwConfID;
    return CM_OK;
}

DWORD CAudioStreamAcceptor::SetTimeOut(CCmTimeValue* pTimeValue)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::SetTimeOut()");
    CM_ASSERTE(pTimeValue);
    // Kept as a pointer, and Reset sets it to null, so it has to be given again before the next
    // StartListen, which asserts it.
    m_pTimeValue = pTimeValue;
    return CM_OK;
}

DWORD CAudioStreamAcceptor::GetAcceptorType(DWORD& dwType)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::GetAcceptorType(),type = " << m_ctConnectType);
    dwType = m_ctConnectType;
    return CM_OK;
}

// Only UDP starts a connector. TCP, HTTP and SSL return CM_OK with nothing opened here, and any
// other type fails.
DWORD CAudioStreamAcceptor::StartListen(const DWORD& dwType, const char* lpcAddr, const WORD& wPort)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::StartListen(),dwType = "
                       << dwType << ",addr = " << (lpcAddr ? lpcAddr : "(null)") << ",port = " << wPort);
    CM_ASSERTE(m_pTimeValue);
    switch (dwType) {
    case CSession::CMRGT_UDP:
        return StartUDPListen(lpcAddr, wPort);
    case CSession::CMRGT_TCP:
        CM_INFO_TRACE_THIS("CAudioStreamAcceptor::StartListen(), will listen in TCP");
        return CM_OK;
    case CSession::CMRGT_HTTP:
        CM_INFO_TRACE_THIS("CAudioStreamAcceptor::StartListen(), will listen in HTTP");
        return CM_OK;
    case CSession::CMRGT_SSL:
        CM_INFO_TRACE_THIS("CAudioStreamAcceptor::StartListen(), will listen in SSL");
        return CM_OK;
    default:
        return CM_ERROR_FAILURE;
    }
}

// In spite of its name this connects outwards to the given address; the result arrives later in
// OnConnectIndication.
DWORD CAudioStreamAcceptor::StartUDPListen(const char* lpcAddr, const WORD& wPort)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::StartUDPListen(),addr = " << (lpcAddr ? lpcAddr : "(null)")
                                                                        << ",port = " << wPort);
    CM_ASSERTE(lpcAddr);
    if (m_pUDPConnector.Get())
        m_pUDPConnector->CancelConnect(CM_OK);
    // A missing manager is turned into an error code, so it takes the same failure path as a
    // failed creation. A success code without a connector is treated as a failure too.
    const CmResult rv = m_pConnManager ? m_pConnManager->CreateConnectionClient(CCmConnectionManager::CTYPE_UDP,
                                                                                m_pUDPConnector.ParaOut())
                                       : CM_ERROR_NULL_POINTER;
    if (CM_FAILED(rv) || !m_pUDPConnector.Get()) {
        CM_ERROR_TRACE_THIS("CAudioStreamAcceptor::StartUDPListen(), CreateConncetionClient() Failed, cmResult = "
                            << rv);
        m_pUDPConnector = nullptr;
        return CM_ERROR_FAILURE;
    }
    m_Addr.Set(lpcAddr ? lpcAddr : "", wPort);
    // The media comes to the port SETUP offered, whose socket holds what
    // arrived since: the connector takes that socket over.
    const bool bReserved = m_ReservedSocket.GetHandle() != CM_INVALID_HANDLE &&
                           m_ReservedSocket.GetLocalAddr(m_ReservedLocal) == 0;
    if (bReserved) {
        // Ownership of the socket moves with the deposit, filed under its local address. The
        // handle is then invalidated, because the Close below would otherwise shut the socket just
        // handed over. m_ReservedLocal stays set so that ReleaseReservation can look for it later.
        CCmBoundUdpSockets::Deposit(m_ReservedLocal, m_ReservedSocket.GetHandle());
        m_ReservedSocket.SetHandle(CM_INVALID_HANDLE);
    }
    m_ReservedSocket.Close();
    // A null local address tells the connector that there is no reserved socket to take over.
    m_pUDPConnector->AsycConnect(this, m_Addr, nullptr, bReserved ? &m_ReservedLocal : nullptr);
    return CM_OK;
}

DWORD CAudioStreamAcceptor::StopListen()
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::StopListen()");
    return Reset();
}

// A reservation is in one of two places: still in m_ReservedSocket, or deposited and known only by
// its address. Both are cleaned up here.
void CAudioStreamAcceptor::ReleaseReservation()
{
    m_ReservedSocket.Close();
    // A socket handed over that no connector took is closed here.
    if (m_ReservedLocal.GetPort() != 0) {
        const CM_HANDLE hdLeft = CCmBoundUdpSockets::Take(m_ReservedLocal);
        if (hdLeft != CM_INVALID_HANDLE)
            ::close(hdLeft);
        // Back to port 0, so a repeated call skips the lookup and cannot take a socket deposited
        // later under the same address.
        m_ReservedLocal = CCmInetAddr();
    }
}

// Opens a socket on a port chosen by the system and keeps it open, so the port stays taken until
// StartUDPListen hands it on. Returns the port, or 0 on failure. An earlier reservation is given
// up first, so an acceptor holds one at a time.
WORD CAudioStreamAcceptor::ReserveUdpPort(const char* lpcLocalIp)
{
    ReleaseReservation();
    CCmInetAddr local;
    // Port 0 asks the system for a free port. The tests run left to right, so nothing is opened on
    // a null or unresolved address, and the last one replaces local with the address really bound.
    if (!lpcLocalIp || local.Set(lpcLocalIp, 0) != CM_OK || !local.IsResolved() ||
        m_ReservedSocket.Open(local) == -1 || m_ReservedSocket.GetLocalAddr(local) == -1) {
        CM_ERROR_TRACE_THIS("CAudioStreamAcceptor::ReserveUdpPort(), no UDP port on "
                            << (lpcLocalIp ? lpcLocalIp : ""));
        m_ReservedSocket.Close();
        return 0;
    }
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::ReserveUdpPort(),port = " << local.GetPort());
    return local.GetPort();
}

DWORD CAudioStreamAcceptor::Reset()
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::Reset()");
    ReleaseReservation();
    CTcpUdpTransportSink* pSink = m_pTcpUdpSink;
    // Cleared before the delete, because the sink's destructor disconnects its transport and
    // anything called back from there must not find a sink half destroyed.
    m_pTcpUdpSink = nullptr;
    delete pSink;
    CancelTimer();
    m_pTimeValue = nullptr;
    return CM_OK;
}

// Answers the connector started by StartUDPListen. The sink is created even for a failed connect,
// since it is the sink that handles the error and then removes itself.
void CAudioStreamAcceptor::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                               ICmAcceptorConnectorId* aRequestID)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::OnConnectIndication(),result = "
                       << aResult << ",pTransport = " << static_cast<const void*>(pTransport));
    CM_ASSERTE(m_pszAddrRemote);
    CM_ASSERTE(m_wPortRemote);
    m_pTcpUdpSink = new CTcpUdpTransportSink(this, m_pszAddrRemote ? m_pszAddrRemote : "", m_wPortRemote,
                                             m_dwConfID);
    m_pTcpUdpSink->SetSessionID(m_pSession->GetSessionID());
    CancelTimer();
    if (aResult == CM_OK && pTransport) {
        DWORD dwType = 0;
        if (CM_FAILED(pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType))) {
            CM_ERROR_TRACE_THIS("CAudioStreamAcceptor::OnConnectIndication(), GetOption() Failed");
            return;
        }
        // The lowest bit of the transport type decides: 1 or 3 gives TCP, 2 gives UDP. Until a
        // transport arrives the type stays CMRGT_NONE.
        m_ctConnectType = (dwType & 0x1) ? CSession::CMRGT_TCP : CSession::CMRGT_UDP;
    }
    m_pTcpUdpSink->SetSessionID(m_pSession->GetSessionID());
    // Has to stay the last step. The sink may delete itself during the call and clear
    // m_pTcpUdpSink through ForgetSink, so the pointer must not be used afterwards.
    m_pTcpUdpSink->OnConnectIndication(aResult, pTransport, aRequestID);
}

void CAudioStreamAcceptor::OnTimer(CCmTimerWrapperID* aId)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::OnTimer()");
    CM_ASSERTE(aId == m_pTimer);
    CancelTimer();
    OnTimeOut();
}

void CAudioStreamAcceptor::OnTimeOut()
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::OnTimeOut()");
    // Stops before telling the session, so its handler finds the reservation, sink and timer
    // already released. The session call comes last, and no member is used after it.
    StopListen();
    m_pSession->OnListenTimeOut(this);
}

void CAudioStreamAcceptor::OnRemoteConnect(CmResult aResult)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::OnRemoteConnect(),result = " << aResult);
    // The result is only logged; the sink calls this with CM_OK once the transport is open.
    m_pSession->OnStartListen(this);
}

void CAudioStreamAcceptor::OnRemoteDataReceive(CCmMessageBlock* pMsgBlk, const WORD& /*wPort*/)
{
    m_pSession->OnReceiveAudioDataUDP(pMsgBlk);
}

void CAudioStreamAcceptor::OnRemoteDisconnect(CmResult aReason)
{
    CM_INFO_TRACE_THIS("CAudioStreamAcceptor::OnRemoteDisconnect(),reason = " << aReason);
    // Cleared without a delete, because both callers are sinks that have already deleted
    // themselves. Calling this while a sink is still alive would leak it.
    m_pTcpUdpSink = nullptr;
    CancelTimer();
    m_pSession->OnDisconnect(this, aReason);
}

void CAudioStreamAcceptor::ForgetSink(CTcpUdpTransportSink* pSink)
{
    // Compares first, so a sink that is no longer the current one cannot wipe the pointer to its
    // successor.
    if (m_pTcpUdpSink == pSink)
        m_pTcpUdpSink = nullptr;
}
