// The connection that carries the session PDUs of one or more client
// sessions to one media server: connects directly or through the SSL
// gateway, reads each received PDU's type byte and hands the PDU to the
// session manager.
#pragma once

#include "session/client/MmSessionTransport.h"
#include "session/pdu/MmSessionPDU.h"
#include "session/pdu/MmSessionPduTypes.h"

class CCmConnectionManager;

namespace _NEWCS_ {

class CMmClientSessionManager;

class CMmCommandTransport : public CMmSessionTransport
{
public:
    CMmCommandTransport(CCmConnectionManager* pConnectionManager, CMmClientSessionManager* pClientSessionManager,
                        DWORD dwServerType);

    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    ~CMmCommandTransport() override;
    using CMmSessionTransport::Connect;
    CmResult Disconnect(CmResult aReason) override;
    CmResult Send(CCmMessageBlock* pmbBlock) override;
    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    // pParam: the GLW_DATA_HEADER of a gateway connection (byType 1 or 2).
    virtual CmResult Connect(const CCmInetAddr& MCSAddr, MM_SESSION_ENCRYPTION_TYPE cEncryptType, DWORD dwConnType,
                             BOOL bDMZ, CCmString strDMZ, MM_SESSION_SERVER_TYPE byType, void* pParam);

    void OnRecvQosControlPdu(CCmMessageBlock& msg_block);
    // Deletes the transport on this thread's next timer check, telling the
    // manager nothing more: the last session may let go from inside one of
    // the transport's own callbacks.
    void DeleteLater();
    void NotifySessJoined() {}
    void SetSessType(DWORD /*sesstype*/) {}

private:
    CCmConnectionManager* m_pConnectionManager;
    CMmClientSessionManager* m_pClientSessionManager;
    CMmSessionPDUBase m_BasePDU;
};

} // namespace _NEWCS_
