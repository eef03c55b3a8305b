// A connection that adds no protocol to its base transport but all-or-
// nothing sending: each send takes the caller's whole message or nothing.
// What the base transport could not take yet stays inside and goes out on
// its OnSend, which then reaches the upper layer too.
#pragma once

#include "session/transport/CsConn.h"

class CPkgSender;
template <class ClientType>
class CConnConnectorT;
typedef CConnConnectorT<CPkgSender> CPkgSenderConnector;

class CPkgSender : public CConnBase
{
public:
    CPkgSender();
    ~CPkgSender() override;

    CmResult SendData(CCmMessageBlock& aData, CCmTransportParameter* aPara = nullptr) override;
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    CmResult Disconnect(CmResult aReason) override;
    void OnReceive(CCmMessageBlock& aData, ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* aTrptId, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* aTrptId) override;
    void OnConnectIndication(CmResult aReason, ICmTransport* aTrpt, ICmAcceptorConnectorId* aRequestId) override;
    void OnTimer(CCmTimerWrapperID*) override {}

    void SetConnConnector(CPkgSenderConnector* pConnector) { m_pConnConnector = pConnector; }
    void NeedKeepAlive(BOOL) {}
    void CancelHandShake() {}
    virtual void Reset();

protected:
    // The connector's sink and the base connector, for the subclass's own connector.
    void ConnectIndication(CmResult aReason, ICmAcceptorConnectorSink* pSink, ICmConnector* pTPConnector,
                           ICmAcceptorConnectorId* pConnector, ICmAcceptorConnectorId* aRequestId,
                           ICmTransport* aTrpt);
    // Gives the pending rest of the last message to the base transport.
    CmResult SendData_i();

    CCmMessageBlock* m_pmbLocSendData;
    CPkgSenderConnector* m_pConnConnector;
};
