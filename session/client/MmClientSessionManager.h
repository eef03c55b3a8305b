// The registry of the client sessions of one thread: creates and numbers
// them, remembers how they connect, shares command transports between
// sessions of different types on one media server, and routes every
// transport event and received session PDU to the sessions it belongs to.
#pragma once

#include <list>
#include <vector>

#include "session/client/MmClientSessionInterface.h"
#include "session/client/MmDataTransport.h"
#include "toolkit/CmString.h"

class CCmMessageBlock;

namespace _NEWCS_ {

class CMmClientSession;
class CMmClientSessionManager;
class CMmCommandTransport;
class CMmDataTransportProxy;
class CMmSessionTransport;

// One data transport handed out by the registry: new ones are the caller's
// to connect.
struct DataTptAt
{
    BOOL m_new_created = FALSE;
    CMmDataTransportProxy* m_ptpt = nullptr;
};
typedef std::list<DataTptAt> DataTptAtContents;
// The data transports a session holds.
typedef std::list<CMmDataTransportProxy*> TypeDataTpts;

// Connection pattern shared by every session of a manager.
class CsConnPattManger
{
public:
    DWORD m_dwConPatten = 0;         // forced: 0 none, 3 SSL
    DWORD m_dwSecondaryConnPatt = 0; // saved by a protocol-switching rebuild
};

// One command transport and the sessions holding it.
class CseTptPair
{
public:
    CseTptPair() = default;
    ~CseTptPair();
    CseTptPair(const CseTptPair&) = delete;
    CseTptPair& operator=(const CseTptPair&) = delete;

    BOOL ExistedCmdTpt(const CCmString& mcs_addr, WORD cmd_port, MM_SESSION_TYPE sess_type);
    CMmCommandTransport* ShareCmdTpt(MM_SESSION_TYPE sess_type);
    CMmCommandTransport* CreateCmdTpt(const CCmString& mcs_addr, WORD cmd_port, MM_SESSION_TYPE sess_type,
                                      CMmClientSessionManager* p_manger, DWORD wdServerType);
    BOOL IsSameCmdTpt(const CMmCommandTransport* pTpt) const { return pTpt && pTpt == m_pCmdTpt; }
    CMmCommandTransport* GetComdTpt() const { return m_pCmdTpt; }
    // TRUE when the last holder let go.
    BOOL ReleaseCmdTpt(MM_SESSION_TYPE sess_type);

    // One data transport proxy of the pair and the session types holding it.
    class DataTptInstance
    {
    public:
        explicit DataTptInstance(BOOL bShared) : m_bSharedForSameSessionType(bShared) {}
        ~DataTptInstance();
        DataTptInstance(const DataTptInstance&) = delete;
        DataTptInstance& operator=(const DataTptInstance&) = delete;

        BOOL ExistedDataTpt(WORD data_tpt_port, MM_SESSION_TYPE sess_type, DWORD app_data_type) const;
        CMmDataTransportProxy* ShareDataTpt(MM_SESSION_TYPE sess_type);
        CMmDataTransportProxy* CreateDataTpt(WORD data_tpt_port, MM_SESSION_TYPE sess_type, DWORD app_data_type,
                                             IMmDataLinkRouter* p_manger, DWORD dwServerType);
        BOOL IsSameDataTpt(const CMmDataTransportProxy* p) const { return p && p == m_pDataTpt; }
        // TRUE when the last holder let go.
        BOOL ReleaseDataTpt(MM_SESSION_TYPE sess_type);
        DWORD GetAppDataType() const { return m_dwAppDataType; }
        // TRUE when the proxy has a bound transport; its connection type is written then.
        BOOL GetForceConnType(DWORD& forced_conn_type) const;
        CMmDataTransportProxy* GetThisDataTpt() const { return m_pDataTpt; }
        // Hands the proxy to a deferred deletion and forgets it.
        void DetachLater();

        DWORD m_dwSessType = 0;
        WORD m_wDataTptPort = 0;
        CMmDataTransportProxy* m_pDataTpt = nullptr;
        DWORD m_dwRefCount = 0;
        BOOL m_bSharedForSameSessionType = FALSE;
        DWORD m_dwAppDataType = 0;
    };

    CmResult GetDataTpt(MM_SESSION_TYPE sess_type, WORD data_tpt_port, DWORD app_data_type,
                        IMmDataLinkRouter* p_manger, DataTptAtContents& at_contents, DWORD& forced_conn_type,
                        DWORD dwServerType);
    BOOL ExistedThisDataTpt(const CMmDataTransportProxy* data_tpt) const;
    CMmDataTransportProxy* find_its_data_tpt(MM_SESS_APPDATA_TYPE app_type) const;
    void ReleaseDataTpt(const TypeDataTpts& rel_tpt_contents, MM_SESSION_TYPE sess_type);
    void RelDataTpt(CMmDataTransportProxy* p_data_tpt, MM_SESSION_TYPE sess_type);
    BOOL DataTptConsisent(const CMmDataTransportProxy* p_data_tpt) const;
    DWORD GetAllDataTptNums() const { return static_cast<DWORD>(m_data_instances.size()); }
    void ClearDataTpts();
    // Every proxy of the pair goes the deferred way.
    void DetachDataTptsLater();

    DWORD m_dwSessType = 0;
    CCmString m_mcs_addr;
    WORD m_wCmdTptPort = 0;
    CMmCommandTransport* m_pCmdTpt = nullptr;
    DWORD m_dwRefCount = 0;
    BOOL m_bSharedForSameSessionType = FALSE;
    std::list<DataTptInstance*> m_data_instances;
};

class CseTptManger
{
public:
    CseTptManger() = default;
    ~CseTptManger() { ClearTptPairs(); }
    CseTptManger(const CseTptManger&) = delete;
    CseTptManger& operator=(const CseTptManger&) = delete;

    CMmCommandTransport* GetCmdTpt(MM_SESSION_TYPE sess_type, const CCmString& mcs_addr, WORD cmd_tpt_port,
                                   CMmClientSessionManager* p_manger, BOOL& is_new_created, DWORD dwServerType);
    void ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt);
    // Data transports of the pair of p_cmd_tpt; 10001 when none was handed out.
    CmResult GetDataTpt(MM_SESSION_TYPE sess_type, const CMmCommandTransport* p_cmd_tpt, WORD data_tpt_port,
                        DWORD app_data_type, IMmDataLinkRouter* p_manger, DataTptAtContents& at_contents,
                        DWORD& forced_conn_type, DWORD dwServerType);
    // Lets go of the command transport and of the session's data transports.
    void ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt, const TypeDataTpts& tpt_contents);
    BOOL DataTptConsisent(const CMmCommandTransport* pCmdTpt, const CMmDataTransportProxy* pDataTpt) const;
    CMmDataTransportProxy* find_its_data_tpt(const CMmCommandTransport* cmd_tpt, MM_SESS_APPDATA_TYPE app_type) const;
    CMmCommandTransport* find_corresponding_cmd_tpt(const CMmDataTransportProxy* data_tpt) const;
    DWORD GetAllDataTptNums() const;
    void ClearTptPairs();
    size_t GetPairCount() const { return m_tpt_pairs.size(); }
    const CseTptPair* FindPair(const CMmCommandTransport* p_cmd_tpt) const;

private:
    std::list<CseTptPair*> m_tpt_pairs;
};

class CMmClientSessionManager : public IMmDataLinkRouter
{
public:
    CMmClientSessionManager();
    virtual ~CMmClientSessionManager();
    CMmClientSessionManager(const CMmClientSessionManager&) = delete;
    CMmClientSessionManager& operator=(const CMmClientSessionManager&) = delete;

    // Sessions.
    void AddSession(MM_SESSION_TYPE cType, IMmClientSessionSink* pSink, IMmClientSession*& pClientSession);
    void AddSess(MM_SESSION_TYPE sess_type, IMmClientSessionSink* p_sink, CMmClientSession*& _p);
    void RemoveSession(CMmClientSession*& pSession, BOOL bAtOnce);
    void RemoveSess(CMmClientSession*& _r);
    DWORD GetSessionCount() const { return m_dwCount; }
    BOOL IsMCSExist(CMmClientSession* pClientSession, char*& pszAddrExisted);
    DWORD GetConnType() const;
    void SaveConnType(DWORD dwConnType);
    void ForceConnToSSL() { m_conn_manger.m_dwConPatten = 3; }

    // Shared transports.
    CMmCommandTransport* GetCmdTpt(MM_SESSION_TYPE sess_type, const CCmString& mcs_addr, WORD cmd_tpt_port,
                                   BOOL& is_new_created, DWORD dwServerType);
    void ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt);
    const CseTptManger& GetTptManger() const { return m_tpt_manger; }
    BOOL DataTptConsisent(const CMmCommandTransport* pCmdTpt, const CMmDataTransportProxy* pDataTpt) const
    {
        return m_tpt_manger.DataTptConsisent(pCmdTpt, pDataTpt);
    }
    CMmDataTransportProxy* find_its_data_tpt(const CMmCommandTransport* cmd_tpt, MM_SESS_APPDATA_TYPE app_type) const;
    CMmCommandTransport* find_corresponding_cmd_tpt(const CMmDataTransportProxy* data_tpt) const;
    // Kept for the interface: neither does anything.
    void SelectSess(CMmDataTransportProxy*& /*p_data_tpt*/, MM_SESSION_TYPE& /*sess_type*/) {}
    void OnSessionDisconnect(CMmSessionTransport*& /*p_tpt*/) {}
    // TRUE when no data transport is left in the shared pairs.
    BOOL CanStopSmoothSend() const;

    // Transport events.
    void OnConnect(CmResult cmResult, BOOL bIsCmdTransport, CMmSessionTransport* pTransport);
    void OnDisconnect(CmResult cmReason, BOOL bIsCmdTransport, CMmSessionTransport* pTransport);

    // Session PDUs of the command transport, positioned after the type byte.
    void OnMCSSessionJoin(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSSessionLeave(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSChannelLeave(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSSessionStatus(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSCommandReceive(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSChannelJoin(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSChannelChange(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSChannelSubscribe(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSRosterChange(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSPerfRpt(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMcsRejectUser(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMCSBandWidthAdjust(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    void OnMcsEncryptInfo(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    // Application data of the newer release, to the first session of its
    // session id; no transport of this library routes it here.
    void OnMCSDataReceive(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);
    // RTCP data handed to the manager has no effect.
    void OnMCSRtcpDataReceive(CCmMessageBlock* pmbBlock, CMmSessionTransport* pTransport);

    // Data PDUs and data-link events of the data transport proxies (the
    // messages positioned after the type byte).
    void OnMCSRVN2DataReceive(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) override;
    void OnMCSVoipDataCombinedReceive(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy,
                                      CMmDataTransport* pDataTpt) override;
    void OnMcsSvcCmdRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) override;
    void OnMcsSvcEngineDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) override;
    void OnMcsRoomlinkDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) override;
    void OnMcsMediaStreamingDataRecv(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy) override;
    void OnMcsDownLinkReport(CCmMessageBlock* pmb, BYTE cFlowType, IMmDataTptOwner* pProxy) override;
    // A service-engine data PDU of p_Tpt that did not decode counts against
    // the first video session holding it.
    void NotifyBadVideoData(IMmDataTptOwner* p_Tpt);
    void OnSendData(IMmDataTptOwner* pProxy, BYTE cFlowType) override;
    void OnDataConnInfoToMcs(const MmStConnInfo& conninfo, BYTE cFlowType, IMmDataTptOwner* pProxy) override;
    void OnConnect(CmResult aResult, BOOL bIsCmdTransport, IMmDataTptOwner* pProxy) override;
    void OnDisconnect(CmResult aReason, BOOL bIsCmdTransport, IMmDataTptOwner* pProxy) override;
    void OnMCSBindDataChannel(CCmMessageBlock* pmb, IMmDataTptOwner* pTransport, CMmDataTransport* pDataTpt) override;
    void OnMcsBindRespNew(CCmMessageBlock* pmb, IMmDataTptOwner* pProxy, CMmDataTransport* pDataTpt) override;
    CMmSessionTransport* find_corresponding_cmd_tpt(IMmDataTptOwner* pProxy) override;
    // Rebuild results and the QoS reports of the data transports.
    void OnRebuildResult(const CMmSID& user_id, CmResult res, BYTE conn_by_upper, IMmDataTptOwner* pProxy) override;
    void OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_info, IMmDataTptOwner* pProxy) override;
    void OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype, IMmDataTptOwner* pProxy) override;
    // After a protocol switch: every session with a command transport recovers.
    void AllRebuildImp();

    // The data transports the session manager hands out for a session's
    // command transport (see CseTptManger::GetDataTpt).
    CmResult GetDataTpt(MM_SESSION_TYPE sess_type, const CMmCommandTransport* p_cmd_tpt, WORD data_tpt_port,
                        DWORD app_data_type, DataTptAtContents& at_contents, DWORD& forced_conn_type,
                        DWORD dwServerType);
    void ReleaseTptPair(MM_SESSION_TYPE sess_type, CMmCommandTransport* p_cmd_tpt, const TypeDataTpts& tpt_contents);

    const std::vector<CMmClientSession*>& Sessions() const { return m_SessionVector; }

private:
    // The first session with this session id on this command transport.
    CMmClientSession* FindBySessionAndCmd(const CMmSID& aSessionID, const CMmSessionTransport* pTransport) const;
    // The first session with this session id holding this data transport.
    CMmClientSession* FindBySessionAndData(const CMmSID& aSessionID, const IMmDataTptOwner* pProxy) const;
    // The sessions holding the data transport, in creation order; a copy,
    // since a session's handler may add or remove sessions.
    std::vector<CMmClientSession*> HoldersOf(const IMmDataTptOwner* pProxy) const;
    BOOL IsAlive(const CMmClientSession* pSess) const;
    // Every later connection goes over SSL, and every session with a
    // command transport is told its link was reset too often.
    void GoToSsl(const void* pTransport);

    std::vector<CMmClientSession*> m_SessionVector;
    CseTptManger m_tpt_manger;
    CsConnPattManger m_conn_manger;
    DWORD m_dwCount = 0;
    DWORD m_dwSeqOfCreate = 0;
};

} // namespace _NEWCS_
