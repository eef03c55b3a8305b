// The streaming session's RTCP connection: a UDP socket to the streaming
// server's media port + 1 that carries the session's 9-byte announce and
// brings the server's text commands back.
#pragma once

#include "session/http/CmChannelInterface.h"
#include "session/transport/CmConnectionInterface.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReferenceControl.h"

class CSession;
class CCmChannelManager;
class CCmConnectionManager;

class CRTCPConnector : public ICmAcceptorConnectorSink,
                       public ICmChannelSink,
                       public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    CRTCPConnector(CSession* pSession, CCmChannelManager* pChannelManager, CCmConnectionManager* pConnManager);
    ~CRTCPConnector() override;

    CRTCPConnector(const CRTCPConnector&) = delete;
    CRTCPConnector& operator=(const CRTCPConnector&) = delete;

    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* pParam = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    void OnConnect(CmResult aReason, ICmChannel* aChannelId) override;

    // Records the type; only UDP connects. 0, or 10001.
    DWORD Connect(const char* lpcAddr, const WORD& wPort, DWORD dwType);
    DWORD Disconnect();
    DWORD SendData(BYTE* lpData, const DWORD& dwLength);
    // No reference is added; null when not connected.
    DWORD GetUDPTransport(ICmTransport*& pUDPTrpt);
    DWORD GetConnectType() const { return m_ctConnectType; }

private:
    DWORD NonHttpConnect(const char* lpcAddr, const WORD& wPort, DWORD dwType);

    CSession* m_pSession;
    CCmChannelManager* m_pChannelManager;
    CCmConnectionManager* m_pConnManager;
    CCmComAutoPtr<ICmConnector> m_pConnector;
    CCmComAutoPtr<ICmTransport> m_pTransport;
    CCmInetAddr m_Addr;
    DWORD m_ctConnectType;
};
