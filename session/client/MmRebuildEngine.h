// The rebuild of a bound data transport on a new connection while the old
// one stays in use: connects through a detection connector, binds with a
// request that carries the rebuild tag, waits for the response (once for
// 15 s over a TCP-like connection, re-sending every 0.2 s up to 1000 times
// over UDP) and hands the new connector and transport to its data
// transport, or reports the failure to it.
#pragma once

#include "session/client/MmDataTransport.h"

namespace _NEWCS_ {

class CMmRebuildEngine : public CMmSessionTransport, public CCmTimerWrapperIDSink
{
public:
    // Build status.
    enum : DWORD
    {
        BUILD_IDLE = 0,
        BUILD_CONNECTING = 1,
        BUILD_BIND_SENT = 2
    };

    // The connection manager argument is not kept: the process-wide one
    // makes the connection.
    CMmRebuildEngine(CCmConnectionManager* pConnectionManager, CMmDataTransport* pUpper, DWORD dwSessType);
    ~CMmRebuildEngine() override;

    void OnConnectIndication(CmResult aResult, ICmTransport* pTransport, ICmAcceptorConnectorId* aRequestID) override;
    void OnReceive(CCmMessageBlock& Data, ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnSend(ICmTransport* pTransport, CCmTransportParameter* aPara = nullptr) override;
    void OnDisconnect(CmResult aReason, ICmTransport* pTransport) override;
    void OnTimer(CCmTimerWrapperID* aId) override;

    CmResult DoConn(const CCmInetAddr& addrUdp, const CCmInetAddr& addrTcp, const CCmInetAddr& addrTcp2,
                    MM_SESSION_ENCRYPTION_TYPE cEncryptType, DWORD dwForceConnType,
                    MM_SESSION_SERVER_TYPE byServerType, BOOL bDMZ, const CCmString& strDMZ,
                    const GLW_DATA_HEADER& glwHeader, const CsRebuildSessInfo& sess_info);
    BOOL ProtocolChange() const { return m_SessInfo.m_prot_change; }
    // btBeUdp 1 for a UDP connection, 0 otherwise; 10001 without a
    // transport or its type word.
    CmResult GetTransptType(BYTE& btBeUdp);
    // Lets go of the connection: closes it with bDisconnect, else only drops
    // the references the data transport has taken over.
    CmResult Intel_DisConn(BOOL bDisconnect);

    DWORD GetBuildStatus() const { return m_BuildStatus; }
    BOOL IsTcpConnType() const { return m_IsTcpConnType; }
    DWORD GetIntelTimes() const { return m_dwIntelTimes; }
    ICmDetectionConnector* GetConnector() const { return m_pConnector.Get(); }

private:
    void IntelOnConn(CmResult aResult);
    CmResult IntelSendBind();
    void IntelOnBindResp(const StMmBindResult& aResult);
    void NotifyFailed();
    void ReSetIntel();

    CMmDataTransport* m_pUpper;
    CsRebuildSessInfo m_SessInfo;
    CCmTimerWrapperID m_IntelRespTimer;
    DWORD m_dwIntelTimes = 0;
    DWORD m_BuildStatus = BUILD_IDLE;
    BOOL m_IsTcpConnType = FALSE;
};

} // namespace _NEWCS_
