// One client's membership in one media session: the ticket exchange with
// the meeting controller (KDT), the command transport to the media server
// it names, the join on it, and the loss, reset and reconnect of that path.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "session/client/MmClientSessionInterface.h"
#include "session/client/MmQosParamSets.h"
#include "session/client/MmSessionTransport.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimerWrapperID.h"

class CCmMessageBlock;
class CNewMultMediaEncrypt;

namespace _NEWCS_ {

class CMmClientSessionManager;
class CMmCommandTransport;
class CMmDataTransportProxy;
class CMmKdtTransport;
class IMmDataTptOwner;

class CMmClientSession : public IMmClientSession, public CCmTimerWrapperIDSink
{
public:
    CMmClientSession(MM_SESSION_TYPE cSessionType, IMmClientSessionSink* pSink, CMmClientSessionManager* pManager);
    ~CMmClientSession() override;
    CMmClientSession(const CMmClientSession&) = delete;
    CMmClientSession& operator=(const CMmClientSession&) = delete;

    DWORD AddReference() override;
    DWORD ReleaseReference() override;

    // IMmClientSession
    CmResult JoinSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType, BYTE* lpTicket,
                         DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen, BYTE* lpRandomNum,
                         DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID) override;
    CmResult JoinBoSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType, BYTE* lpTicket,
                           DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen, BOOL bHost, WORD wSequence,
                           BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID,
                           DWORD dwConfID) override;
    CmResult LeaveSession(CMmSID SessionID, DWORD dwReason) override;
    CmResult JoinChannel(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc) override;
    CmResult LeaveChannel(CMmSID UserID, CMmSID ChannelID, DWORD dwReason) override;
    CmResult SendData(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType, MM_SESSION_FLOW_TYPE cFlowType,
                      MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength, BYTE* lpData, WORD wRVNFlag,
                      WORD wEnergy) override;
    CmResult SendDataNew(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType, MM_SESSION_FLOW_TYPE cFlowType,
                         MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength, BYTE* lpData,
                         WORD wRVNFlag, WORD wEnergy, DWORD dwDataFlag) override;
    CmResult SendRTCPData(CMmSID SourceID, WORD wLength, MM_SESSION_TRAFFIC_TYPE cTrafficType, BOOL bIsRR,
                          BYTE* lpData) override;
    CmResult SendCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                         WORD wNeedRecord) override;
    CmResult SendPlayCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                             WORD wNeedRecord) override;
    CmResult ChangeRole(CMmSID UserID, DWORD dwRole) override;
    CmResult SetOpt(DWORD dwOptType, void* lpValue) override;
    CmResult GetOpt(DWORD dwOptType, void*& lpValue) override;
    BOOL GetSplitedTag() override { return FALSE; }
    CmResult RebuildDataTpt(const MmStRebuildInfo& rebuild_info) override;
    CmResult SetQosParam(const MmQosControlPara& qos_param, const CMmSID& user_id) override;
    CmResult ClearQosParam(DWORD flow_type, const CMmSID& user_id) override;
    CmResult SetQosOption(DWORD flow_type, DWORD opt_type, void* val_opt, DWORD val_buf_len) override;
    void Stop() override;
    void SetServerType(int32_t lServerType) override;
    // The host's thread reads it while the session's thread may be taking a
    // join answer.
    DWORD GetServerVer() override { return m_dwServerVer.load(std::memory_order_acquire); }
    CmResult GetTicketVersion(BYTE* strTicket, DWORD dwInLength, BYTE& version) override;
    CmResult CreateIV(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                      DWORD dwMeetingNumber, BYTE* pIV, DWORD& dwIVLength) override;
    void OnTimer(CCmTimerWrapperID* aId) override;

    // Ticket exchange.
    CmResult SessionCopy(MM_SESSION_ENCRYPTION_TYPE cEncryptionType, const char* pszAddr, WORD wPort,
                         const BYTE* lpTicket, DWORD dwTicketLen, const BYTE* lpUserInfo, DWORD dwUserInfoLen,
                         const BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID,
                         DWORD dwConfID);
    CmResult NormalConnect(BOOL IsExistMCS, const char* pszAddrExisted, const char* pszAddr, WORD wPort,
                           MM_SESSION_TYPE cSessionType, const BYTE* lpTicket, DWORD dwTicketLen,
                           const BYTE* lpLocationID, DWORD dwLocationLen);
    void OnReceiveKDTResponse(CCmMessageBlock* pmbBlock, int32_t lStatus);
    // The MCS address comes back in a new array that the caller frees.
    CmResult PickFromResponse(CCmMessageBlock* pmbBlock, char*& pszMCSAddr, WORD& wMCSPort, WORD& wSeqence);

    // Connect results and the join.
    void OnConnect(CmResult cmResult, void* pTransport);
    void SendJoinRequest();
    void OnMCSSessionJoin(const CMmSessionJoinPDUResponse* sjResponse, CMmSessionTransport* pTransport);
    void OnMCSSessionStatus(const CMmSessionStatusPUDResponse* ssResponse, CMmSessionTransport* pTransport);
    void OnMCSCommandReceive(const CMmApplicationCommandPDURVN2* acPDU, CMmSessionTransport* pTransport);
    void OnMCSChannelJoin(const CMmChannelJoinPDUResponse* cjResponse, CMmSessionTransport* pTransport);
    void OnMCSChannelChange(const CMmChannelChangePDUResponse* ccResponse, CMmSessionTransport* pTransport);
    void OnMCSChannelSubscribe(const CMmChannelSubscribePDUResponse* csResponse, CMmSessionTransport* pTransport);
    void OnMCSRosterChange(const CMmRosterChangePDUResponse* rcResponse, CMmSessionTransport* pTransport);
    void OnMCSPerfRpt(const CMmPerfReptPDU* pPerfRptPdu, CMmSessionTransport* pTransport);
    void OnMCSBandWidthAdjust(const CMmRecvStausRptPDU* pRecvStatPDU, CMmSessionTransport* pTransport);
    void OnMcsRejectUser(const CMmSessionRejectUserPDU* pRejectUserPdu, CMmSessionTransport* pTransport);
    void OnMcsEncryptInfo(const CMmSessionServerEncryptInfoExPdu* pMcsEncryptInfoPdu, CMmSessionTransport* pTransport);

    // Channels and roles: requests on the command transport and the answers.
    CmResult JoinChannelImpl(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc);
    CmResult LeaveChannelImpl(CMmSID UserID, CMmSID ChannelID, DWORD dwReason);
    void OnChannJoinCfm(CmResult res, CMmSID channel);
    void OnChannLeaveNfy(CmResult res, CMmSID channel);
    void OnMCSChannelLeave(const CMmChannelLeavePDUResponse* clResponse, CMmSessionTransport* pTransport);

    // Media data the manager routes to the session; the payload handed to
    // the sink lives only for the call.
    void OnMCSDataReceive(const CMmAppDataPduQ4* adPDU, CMmSessionTransport* pTransport);
    void OnMCSVoipDataCombinedReceive(CMmSID ChannelID, BOOL bFlag, DWORD dwRRNum, const CCmString& pstrData,
                                      CMmSessionTransport* pTransport);
    void OnMcsRoomlinkDataRecv(const CMmPduRoomlinkVideoData* p_data, CMmSessionTransport* pTransport);
    void OnMcsRecvSvcData(CMmAppDataSvcEngine* svc_data);
    void OnMcsRecvMediaStreamingData(AppMediaStreamingData* media_streaming_data);
    void OnMCSRtcpDataReceive(const CMmApplicationRTCPDataPDU* arPDU, CMmSessionTransport* pTransport);
    void OnRecvData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex,
                    DWORD dwLength, BYTE* lpData);
    CmResult InitEncryptEx(const MmSessionEncryptInfoEx* pMcsEncryptInfo);

    // Data transports: connect, bind and the data routed to this session.
    // After the join: takes the data transports from the manager and connects
    // the new ones.
    void StartDataTpts();
    void ConnToDataTpt(CMmDataTransportProxy* p_data_tpt, BOOL new_connection, DWORD forced_conn_type);
    DWORD GetConnType(DWORD recommed_conn_type) const;
    void SendBindChannelRequest(CMmDataTransportProxy* p_data_tpt);
    void OnMCSBindDataChannel(const CMmBindDataChannelResponse* bdcResponse, CMmDataTransportProxy* pTransport,
                              void* ptr);
    void OnBindSuccess();
    void OnMCSRVN2DataReceive(const CMmApplicationDataPDURVN2* adPDU, CMmSessionTransport* pTransport);
    void OnSendData(DWORD flow_type);
    void OnMcsDownLinkReport(const MmDownLinkNetStatusForSvc& net_status, BYTE adjust_status, DWORD flowtype);
    void OnDataConnInfoToMcs(const MmStConnInfo& conninfo, DWORD flowtype);
    // Every 101st undecodable video PDU is reported as 66001.
    void NotifyBadVideoData();
    BOOL AllDataTptConned() const;
    BOOL AllDataTptBinded() const;
    BOOL IsSameDataTpt(const IMmDataTptOwner* p_tpt) const;
    CMmDataTransportProxy* GetDataTptByIt(const IMmDataTptOwner* p_tpt) const;
    CMmDataTransportProxy* GetDataTpt() const { return GetDataTptByAppDataType(m_dwAppDataType); }
    CMmDataTransportProxy* GetDataTptByAppDataType(DWORD app_data_type) const;
    // The application data types this session's type carries.
    void AssignAppDataType();

    // Loss, reset and reconnect.
    void OnMCSSessionLeave(const CMmSessionLeavePDUResponse* slResponse, CMmSessionTransport* pTransport);
    void OnDisconnect(CmResult cmReason, void* pTransport);
    void LeaveFromServer(CMmSID SessionID, DWORD rea_to_server);
    CmResult SilentLeave(CmResult csReson);
    void NotifyLeave(BOOL bLeave, CmResult csReson);
    void ReSet(CmResult dis_mcc_res);
    CmResult Disconnect();
    void MutexReset();
    void OnReconFailed(CmResult err_code);
    void StartReconnect();
    void StopReconnect();
    BOOL SwitchToDc(CmResult res);
    int GetInterval(DWORD dwReconnCount) const;
    void RecoverImpl();

    CmResult InitEncrypt();

    // Join helpers: the argument checks, the clean start with the other
    // sessions' MCS address, and the MCS address the ticket request names.
    CmResult CheckJoinArgs(const char* pszAddr, const BYTE* lpTicket, MM_SESSION_ENCRYPTION_TYPE cEncryptType,
                           const char* aInvalidTrace);
    BOOL BeginJoin(char*& pszExisted);
    // The command or TCP data address and the gateway header for a server
    // reached through the gateway (server type 1 or 2); the command
    // connection (bCommand) also marks the gateway host for the proxy side.
    void ApplyGateway(CCmInetAddr& addr, BOOL bCommand);
    std::unique_ptr<CCmString> McsAddrToName(BOOL bExist, const char* pszExisted) const;

    // QoS settings kept until the data transport they concern is bound, and
    // the network reports of the data transports.
    void SetQosControlParaToTpt(CMmDataTransportProxy* p_tpt);
    // Stopping the session: every proxy forgets this session type's QoS
    // service, and what is saved goes.
    void ForgetQos();
    void OnMcsUplinkNetFeedBack(const UpLinkNetFeedBackInfo& info);
    void OnMcsDownLinkStatus(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype);
    size_t GetSavedQosParamCount() const { return m_QosControlParms.size(); }
    size_t GetSavedQosOptionCount() const { return m_OptionsQos.size(); }

    // Rebuild of the data transports.
    DWORD RebuildImpl(DWORD app_data_type, BOOL protocol_change, BOOL expected_udp);
    void ReConnDataTpt(IMmDataTptOwner* pTpt);
    void OnRebuildResult(CmResult res, BYTE conn_by_upper);
    CmResult QueryDataTransptType(CMmDataTransportProxy* p_tpt, BYTE& btBeUdp) const;
    // The UDP, TCP (or gateway) and second TCP addresses of a data connection.
    void MakeDataAddrs(CCmInetAddr& addrUdp, CCmInetAddr& addrNotUdp, CCmInetAddr& addrNotUdp2);

    // Predicates and accessors.
    BOOL IsKaven() const { return m_lServerType == 1; }
    BOOL IsGlwServer() const { return m_byServerType == 1; }
    BOOL IsKtnConf() const { return m_dwConfID < 10000; }
    BOOL IsHybridSession() const { return m_cSessionType == 8 && m_btPattTag == 1; }
    BYTE IsBrennixSession() const { return m_btBrennixFlag; }
    BOOL SessionNotJoined() const { return m_dwSessionStatus < MM_SESS_STATUS_DATA_CONNECTING; }
    BOOL SessBindSuccess() const { return m_dwSessionStatus == MM_SESS_STATUS_BOUND; }
    DWORD GetBoSequId() const { return m_dwHybridSeqId; }
    const CCmString& GetGlwLocationId() const { return m_strGLWLocationId; }
    DWORD GetRequiredVer() const { return m_dwRequiredVer; }
    BOOL IsSameCmdTpt(const CMmSessionTransport* pCmdTpt) const;
    CMmCommandTransport* GetComdTpt() const { return m_pCmdTransport; }
    CMmKdtTransport* GetKdtTransport() const { return m_pKdtTransport; }

    // The reconnect schedule's source of randomness (the C library's by default).
    static void SetRandomSource(std::function<int()> aSource);
    static std::function<int()>& RandomSourceRef();

    int32_t m_lServerType = 0;
    CMmClientSessionManager* m_pClientSessionManager;
    CMmCommandTransport* m_pCmdTransport = nullptr;
    CMmKdtTransport* m_pKdtTransport = nullptr;
    IMmClientSessionSink* m_pSink;
    CNewMultMediaEncrypt* m_pDecryption = nullptr;
    CCmTimerWrapperID m_Timer;
    CCmTimerWrapperID m_ResponseTimer;
    BOOL m_bReconnect = FALSE;
    DWORD m_dwReconnectCount = 0;
    DWORD m_dwSessionStatus = MM_SESS_STATUS_IDLE;
    MM_SESSION_ENCRYPTION_TYPE m_cEncryptType = 0;
    MM_SESSION_TYPE m_cSessionType;
    WORD m_wSequence = 0;
    DWORD m_dwSeqOfCreate = 0;
    BOOL m_bBOHost = FALSE;
    BOOL m_bIsBO = FALSE;
    DWORD m_dwRejectTime = 0;
    BYTE* m_lpRandomNum = nullptr;
    DWORD m_dwRandomNumLen = 0;
    DWORD m_dwMeetingKey = 0;
    DWORD m_dwSiteID = 0;
    DWORD m_dwConfID = 0;
    std::atomic<DWORD> m_dwServerVer{0};
    MM_CONFERENCE_ID m_dwSessionConfID = 0;
    char* m_pszKDTAddr = nullptr;
    char* m_pszMCSAddr = nullptr;
    WORD m_wMCSPort = 0;
    WORD m_wKDTPort = 0;
    WORD m_wPortData = 0;
    BYTE* m_lpTicket = nullptr;
    DWORD m_dwTicketLen = 0;
    CMmSID m_UserID;
    CMmSID m_SessionID;
    DWORD m_dwTestModeOpt = 0;
    CmResult m_cmErrorCode = 0;
    BOOL m_bConnectKDT = FALSE;
    DWORD m_dwKTNConnMode = 0;
    std::vector<int> m_vRamdomValue;
    char* m_pszKTNMcsAddr = nullptr;
    BYTE* m_lpLocationID = nullptr;
    DWORD m_dwLocationLen = 0;
    BYTE m_btPattTag = 0;
    BYTE m_btBrennixFlag = 0;
    DWORD m_dwHybridSeqId = 0;
    CCmMutexThread m_SendMutex;
    MM_SESSION_SERVER_TYPE m_byServerType = 0;
    GLW_DATA_HEADER m_glwHeader;
    CCmString m_strGatewayAddr;
    WORD m_wGatewayPort = 443;
    CCmString m_strGLWLocationId;
    CCmString m_strProxyGatewayAddr;
    DWORD m_dwExtTimes = 0;
    DWORD m_dwBadMediaDataNums = 0;
    CCmString m_strDMZMCSAddr;
    BOOL m_bDMZFlag = FALSE;
    DWORD m_dwRequiredVer = 0x03040200;
    DWORD m_dwClientVer = 0x001B0000;
    DWORD m_dwSessFeatures = 0;
    StMmRevedInfo m_stRevedInfo;
    DWORD m_dwAppDataType = 0;
    std::list<CMmDataTransportProxy*> m_data_tpts;

    // One saved QoS option.
    struct QosOptItem
    {
        DWORD m_app_type = 0;
        DWORD m_qos_opt_type = 0;
        CCmString m_val;
    };
    std::list<CsQosParamSets> m_QosControlParms;
    std::list<QosOptItem> m_OptionsQos;
};

} // namespace _NEWCS_
