// Package connection: a message connection over one base transport that
// uses the reliable connection's packets for the handshake, data, keep-
// alive and disconnect, but by default without sequence numbers, ACKs or
// resending; each send becomes one data packet. It does not reconnect.
// With CM_OPT_TRANSPORT_PKG_NEED_BUF it behaves like the core instead.
#pragma once

#include "session/transport/CsConn.h"

class CPkgConnClient;
template <class ClientType>
class CConnConnectorT;
typedef CConnConnectorT<CPkgConnClient> CPkgConnConnector;

class CPkgConn : public CCsConn
{
public:
    explicit CPkgConn(DWORD dwMaxSendBufLen);
    ~CPkgConn() override;

    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    CmResult SendKeepAlive() override;
    CmResult SendDisconn(CmResult aReason) override;
    CmResult SendDataFromSendBuf() override;
    void Reset() override;

protected:
    BOOL m_bPkgNeedBuf;
    // The one encoded data packet the base transport has not taken whole.
    CCmMessageBlock* m_pmbLocSendData;
    BOOL m_bConnIndicate2Upper;
    DWORD m_dwServerUnavailTimeout;
};

class CPkgConnClient : public CPkgConn
{
public:
    // Seconds the handshake has from the creation of the client.
    static constexpr int32_t kHandshakeSec = 60;

    CPkgConnClient();
    ~CPkgConnClient() override;

    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;
    void OnTimer(CCmTimerWrapperID* aId) override;
    void OnRecvConnResp() override;
    void OnRecvDisconn() override;

    void SetConnConnector(CPkgConnConnector* pConnector) { m_pConnConnector = pConnector; }
    void CancelHandShake();

protected:
    // The end of the connect, to the connector's sink, once.
    void IndicateConnect(CmResult aReason, ICmTransport* aTrpt);

    CPkgConnConnector* m_pConnConnector;
    BOOL m_bConnRespRecved;
    BOOL m_bConnectOnceMade;
    BOOL m_bHandShakeCancelled;
};
