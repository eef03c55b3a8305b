// The data link of one application data type on one media server, as the
// sessions and the session manager see it: a main data transport and, with
// multi-TCP sending, up to three extended ones carrying the same data in
// parallel. Repeats the session's bind request on every extended transport,
// keeps the bound ones in bind order, spreads outgoing data over them in
// turn, and rebuilds a missing one from a 5-second timer. Its multiple data
// transport stands between it and QoS control.
#pragma once

#include <vector>

#include "session/client/MmDataTransport.h"
#include "session/client/MmMultipleDataTransport.h"

namespace _NEWCS_ {

class CMmDataTransportProxy : public CMmSessionTransport,
                              public CCmTimerWrapperIDSink,
                              public IDataTransportProxy,
                              public IMmDataTptOwner
{
public:
    enum
    {
        MAX_DATA_TP_NUM = 3
    };

    CMmDataTransportProxy(CCmConnectionManager* pConnectionManager, IMmDataLinkRouter* pRouter,
                          MM_SESSION_TYPE SessionType, DWORD dwAppType, DWORD dwServerType);
    ~CMmDataTransportProxy() override;

    using CMmSessionTransport::Connect;
    CmResult Disconnect(CmResult aReason) override;
    BOOL IsConnected() override;
    virtual CmResult Connect(const CCmInetAddr& MCSAddrUDP, const CCmInetAddr& MCSAddrNotUDP,
                             const CCmInetAddr& McsAddrNotUdp_2, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                             DWORD dwForceConnType, BOOL bDMZ, CCmString strDMZ, MM_SESSION_SERVER_TYPE byType,
                             GLW_DATA_HEADER* pParam);
    void OnTimer(CCmTimerWrapperID* aId) override;

    // Stops every link and report at once; the object goes on this thread's
    // next timer check (a session may let go of it inside its callbacks).
    void DeleteLater();

    void SetInfo(DWORD sev_id, DWORD conf_id, BOOL bSupportMultiTCP);
    void SendBindRequest(CCmMessageBlock& mess_block);
    void OnDataTptBindSucceed(DWORD sev_id, DWORD conf_id, void* ptr);
    void SetEnabledCrcCheck(void* ptr);
    void SetEnabledNewKeyCheck(const CCmString& strNewKey, void* ptr);

    // Events of the data transports.
    void OnConnect(CmResult aResult, CMmDataTransport* pDataTpt) override;
    void OnDisconnect(CmResult aReason, CMmDataTransport* pDataTpt) override;
    void OnMCSBindDataChannel(CCmMessageBlock& msg, CMmDataTransport* pDataTpt) override;
    void OnMcsBindRespNew(CCmMessageBlock& msg, CMmDataTransport* pDataTpt) override;
    IMmMultipleDataTpt* GetMultipleDataTransport() override { return m_pMultipleDataTransport.Get(); }
    CMmMultipleDataTransport* GetMultipleDataTpt() const { return m_pMultipleDataTransport.Get(); }
    using CMmSessionTransport::OnDisconnect;

    // Sending.
    CmResult DispatchData(CCmMessageBlock* pData) override;
    CmResult DispatchCommand(CCmMessageBlock* pData) override;
    CmResult SendMultiMediaData(CCmMessageBlock* msg_block, DWORD sess_type);

    // The session's rebuild; under multi-TCP sending the proxy's own timer
    // rebuilds instead (10001).
    CmResult Rebuild(const CCmInetAddr& MCSAddrUDP, const CCmInetAddr& MCSAddrNotUDP,
                     const CCmInetAddr& McsAddrNotUdp_2, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                     DWORD dwForceConnType, DWORD dwServerType, GLW_DATA_HEADER* pGlwHeader,
                     const CsRebuildSessInfo& sess_info, BOOL bDMZ, CCmString strDMZ);
    BOOL RebuildingByProtChange() const;

    // QoS calls, forwarded to the multiple data transport.
    void SetQosControlPara(const CsQosParamSets& qos_param, DWORD sess_type);
    void SetQosOption(MM_SESSION_TYPE sess_type, DWORD opt_type, void* val_opt);
    void QosControlReSet(DWORD sess_type);
    void UnRegisterQosControl(DWORD sess_type);
    void OnRecvQosControlPduAnother(const CCmString& str_content);
    // Reports of the multiple data transport, passed to the router.
    void OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_info) override;
    void OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype) override;

    // Queries and options.
    DWORD GetAppDataType() const { return m_dwAppDataType; }
    BOOL IsSameDataTpt(const CMmDataTransport* pDataTpt) const;
    BOOL IsMainDataTpt(const CMmDataTransport* pDataTpt) const { return pDataTpt && pDataTpt == m_dataTp; }
    BOOL HasBinded() const;
    BOOL TcpConnType() const;
    BOOL UdpConnType() const;
    BOOL TheSameConnType(BOOL expected_udp) const;
    BOOL GetForceConnType(DWORD& forced_conn_type) const;
    CmResult GetTransptType(BYTE& btBeUdp) const;
    void GetConnInfoFlowType(MmStConnInfo& conninfo, DWORD& flowtype);
    CmResult SetOption(DWORD aCommand, void* aArg) override;
    CmResult GetOption(DWORD aCommand, void* aArg) override;
    BOOL IsMultiSend() const { return m_bMultiSend; }
    size_t GetBoundCount() const { return m_multipleDataList.size(); }
    CMmDataTransport* GetMainDataTpt() const { return m_dataTp; }
    CMmDataTransport* GetExtDataTpt(int i) const { return (i >= 0 && i < MAX_DATA_TP_NUM) ? m_dataTpEx[i] : nullptr; }

private:
    CMmDataTransport* NewDataTp();
    void DropDataTp(CMmDataTransport*& pSlot);
    CMmDataTransport** SlotOf(const CMmDataTransport* pDataTpt);
    void BuildDataTp(CMmDataTransport*& pDataTpt);
    void SendStoredBind(CMmDataTransport* pDataTpt);
    void CompleteBind(const StMmBindResult& aResult, CMmDataTransport* pDataTpt);
    void AddBindDataTpt(CMmDataTransport* pDataTpt);
    void RemoveBindDataTpt(CMmDataTransport* pDataTpt);
    CMmDataTransport* GetPollTpt();
    const CMmDataTransport* FirstConnected() const;
    const CMmDataTransport* FirstBound() const;
    void Reset();

    CMmDataTransport* m_dataTp = nullptr;
    CMmDataTransport* m_dataTpEx[MAX_DATA_TP_NUM] = {nullptr, nullptr, nullptr};
    std::vector<CMmDataTransport*> m_multipleDataList;
    IMmDataLinkRouter* m_pClientSessionManager;
    CCmConnectionManager* m_pConnectionManager;
    MM_SESSION_TYPE m_SessionType;
    DWORD m_dwAppDataType;
    CCmInetAddr m_MCSAddrUDP;
    CCmInetAddr m_MCSAddrNotUDP;
    CCmInetAddr m_McsAddrNotUdp_2;
    MM_SESSION_ENCRYPTION_TYPE m_cEncryptType = 0;
    DWORD m_dwForceConnType = 0;
    BOOL m_bDMZ = FALSE;
    CCmString m_strDMZ;
    MM_SESSION_SERVER_TYPE m_byType = 0;
    GLW_DATA_HEADER m_glwHeader;
    BOOL m_bMultiSend = FALSE;
    DWORD m_sev_id = 0;
    DWORD m_conf_id = 0;
    BOOL m_bSupportMultiTCP = FALSE;
    CCmString m_bind_mess;
    DWORD m_dwSendDataIndex = 0;
    CCmComAutoPtr<CMmMultipleDataTransport> m_pMultipleDataTransport;
    CCmTimerWrapperID m_ReconnectTimer;
    BOOL m_bJoinFine = FALSE;
    int m_iNoEnoughTpCount = 0;
};

} // namespace _NEWCS_
