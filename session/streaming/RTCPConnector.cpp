// The RTCP connection of the streaming session.
#include "session/streaming/RTCPConnector.h"

#include "session/streaming/Session.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTrace.h"

// Opens a UDP connection, sends the session's buffers over it and hands what arrives back to the
// CSession. Connect goes through NonHttpConnect, which only starts an asynchronous attempt;
// OnConnectIndication later stores the transport, installs this object as its sink and then tells
// the session. From then on SendData writes to m_pTransport, and the callbacks OnReceive, OnSend
// and OnDisconnect pass each event on to the session. m_pTransport starts out null and is cleared
// by Disconnect, and SendData fails while it is null.
CRTCPConnector::CRTCPConnector(CSession* pSession, CCmChannelManager* pChannelManager,
                               CCmConnectionManager* pConnManager)
    : m_pSession(pSession), m_pChannelManager(pChannelManager), m_pConnManager(pConnManager),
      m_ctConnectType(CSession::CMRGT_NONE)
{
    CM_INFO_TRACE_THIS("CRTCPConnector::CRTCPConnector");
}

// Ends the transport and a pending connect, which were both given this object as their sink,
// before its memory goes.
CRTCPConnector::~CRTCPConnector()
{
    CM_INFO_TRACE_THIS("CRTCPConnector::~CRTCPConnector");
    Disconnect();
}

DWORD CRTCPConnector::Connect(const char* lpcAddr, const WORD& wPort, DWORD dwType)
{
    CM_INFO_TRACE_THIS("CRTCPConnector::Connect(),addr = " << (lpcAddr ? lpcAddr : "(null)") << ",port = " << wPort
                                                           << ",type = " << dwType);
    CM_ASSERTE(lpcAddr);
    m_ctConnectType = dwType;
    // Other types open nothing, so CM_OK from here does not mean that an OnConnect will reach the
    // session.
    if (dwType != CSession::CMRGT_UDP)
        return CM_OK;
    CM_INFO_TRACE_THIS("CRTCPConnector::Connect(), will connect in UDP");
    return NonHttpConnect(lpcAddr, wPort, dwType);
}

// CM_OK means only that the attempt has started; its outcome arrives in OnConnectIndication.
DWORD CRTCPConnector::NonHttpConnect(const char* lpcAddr, const WORD& wPort, DWORD dwType)
{
    CM_INFO_TRACE_THIS("CRTCPConnector::NonHttpConnect() addr = " << (lpcAddr ? lpcAddr : "(null)")
                                                                  << ",port = " << wPort << ",type = " << dwType);
    // An attempt still under way is cancelled before ParaOut overwrites its connector, so it
    // cannot report into the new one.
    if (m_pConnector.Get())
        m_pConnector->CancelConnect(CM_OK);
    CmResult rv = m_pConnManager ? m_pConnManager->CreateConnectionClient(CCmConnectionManager::CTYPE_UDP,
                                                                          m_pConnector.ParaOut())
                                 : CM_ERROR_NULL_POINTER;
    if (CM_FAILED(rv) || !m_pConnector.Get()) {
        CM_ERROR_TRACE_THIS("CRTCPConnector::TCPConnect(), CreateConncetionClient() Failed, cmResult = " << rv);
        m_pConnector = nullptr;
        return CM_ERROR_FAILURE;
    }
    m_Addr.Set(lpcAddr ? lpcAddr : "", 0);
    m_Addr.SetPort(wPort);
    m_pConnector->AsycConnect(this, m_Addr, nullptr, nullptr);
    return CM_OK;
}

void CRTCPConnector::OnConnectIndication(CmResult aResult, ICmTransport* pTransport,
                                         ICmAcceptorConnectorId* aRequestID)
{
    CM_INFO_TRACE_THIS("CRTCPConnector::OnConnectIndication(),result = "
                       << aResult << ",pTransport = " << static_cast<const void*>(pTransport));
    if (aResult != CM_OK || !aRequestID || !aRequestID->IsConnector() || !pTransport) {
        CM_WARNING_TRACE_THIS("CRTCPConnector::OnConnectIndication(), Failed to connect Addr = "
                              << m_Addr.GetIpDisplayName() << " Port = " << m_Addr.GetPort());
        m_pTransport = nullptr;
        m_pConnector = nullptr;
        return;
    }
    m_pTransport = pTransport;
    ICmTransportSink* pSink = static_cast<ICmChannelSink*>(this);
    // The sink is read back and compared as the same ICmTransportSink pointer it was set with; a
    // transport that reports elsewhere is dropped like a failed one.
    if (CM_FAILED(pTransport->OpenWithSink(pSink)) || pTransport->GetSink() != pSink) {
        CM_WARNING_TRACE_THIS("CRTCPConnector::OnConnectIndication(), OpenWithSink() Failed, Trpt = "
                              << static_cast<const void*>(pTransport)
                              << " Conn = " << static_cast<const void*>(aRequestID));
        m_pTransport = nullptr;
        m_pConnector = nullptr;
        return;
    }
    // Comes last: the transport is stored and has its sink, so the session can send from inside
    // its OnConnect.
    m_pSession->OnConnect(this, CM_OK);
}

// Can be called repeatedly and in any state, since each pointer is tested and then cleared. It
// makes no call to the session itself.
DWORD CRTCPConnector::Disconnect()
{
    if (m_pTransport.Get()) {
        m_pTransport->Disconnect(CM_OK);
        m_pTransport = nullptr;
    }
    if (m_pConnector.Get()) {
        m_pConnector->CancelConnect(CM_OK);
        m_pConnector = nullptr;
    }
    return CM_OK;
}

DWORD CRTCPConnector::SendData(BYTE* lpData, const DWORD& dwLength)
{
    CM_ASSERTE(lpData);
    if (!lpData || !m_pTransport.Get()) {
        CM_ERROR_TRACE_THIS("CRTCPConnector::SendData(), SendData() Failed, cmResult = " << CM_ERROR_NOT_INITIALIZED);
        return CM_ERROR_FAILURE;
    }
    // DONT_DELETE leaves lpData with the caller; the block only wraps it and does not free it.
    CCmMessageBlock block(dwLength, reinterpret_cast<const char*>(lpData), CCmMessageBlock::DONT_DELETE, dwLength);
    const CmResult rv = m_pTransport->SendData(block, nullptr);
    if (CM_FAILED(rv)) {
        CM_ERROR_TRACE_THIS("CRTCPConnector::SendData(), SendData() Failed, cmResult = " << rv);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

DWORD CRTCPConnector::GetUDPTransport(ICmTransport*& pUDPTrpt)
{
    pUDPTrpt = m_pTransport.Get();
    return CM_OK;
}

void CRTCPConnector::OnReceive(CCmMessageBlock& aData, ICmTransport* pTransport, CCmTransportParameter* /*pParam*/)
{
    CM_ASSERTE(pTransport);
    CM_ASSERTE(pTransport == m_pTransport.Get());
    m_pSession->OnReceiveRTCPCmd(&aData);
}

// Nothing is queued here when SendData fails, so sending again is left to the session.
void CRTCPConnector::OnSend(ICmTransport* pTransport, CCmTransportParameter* /*pParam*/)
{
    CM_INFO_TRACE_THIS("CRTCPConnector::OnSend()");
    CM_ASSERTE(pTransport);
    CM_ASSERTE(pTransport == m_pTransport.Get());
    m_pSession->OnResend(this);
}

void CRTCPConnector::OnDisconnect(CmResult aReason, ICmTransport* pTransport)
{
    CM_INFO_TRACE_THIS("CRTCPConnector::OnDisconnect(),aReason = " << aReason << ",pTransport = "
                                                                   << static_cast<const void*>(pTransport));
    CM_ASSERTE(pTransport);
    CM_ASSERTE(pTransport == m_pTransport.Get());
    // The members are cleared before the session hears of it, so its handler finds no old
    // transport and a connection it starts there is not torn down on return.
    Disconnect();
    m_pSession->OnDisconnect(this, aReason);
}

// The channel counterpart of OnConnectIndication, which is where the UDP connect reports. Failure
// reasons are forwarded too, not just CM_OK.
void CRTCPConnector::OnConnect(CmResult aReason, ICmChannel* aChannelId)
{
    CM_INFO_TRACE_THIS("CRTCPConnector::OnConnect(),reason = " << aReason);
    CM_ASSERTE(aChannelId);
    m_pSession->OnConnect(this, aReason);
}
