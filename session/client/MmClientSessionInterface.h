// The client media session as a host sees it: the session interface, the
// sink the host implements, the records that cross them and the progress
// and result codes the session reports. Slot order is part of the contract.
#pragma once

#include "session/pdu/MmQosControlPDU.h"
#include "session/pdu/MmSID.h"
#include "session/pdu/MmSessionControlPDU.h"
#include "session/pdu/MmSessionPduTypes.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"

// Sets the contract between a host and the media session: the host drives a session through
// IMmClientSession and hears back through IMmClientSessionSink. A join takes the address, ticket,
// user data and random number in the call, while its outcome is reported through OnSessionJoin. A
// lost connection arrives as OnSessionLeave, or as OnSessionJoin when the session had not joined
// yet, and the session then retries by itself. Methods with a body here are optional for an
// implementer, while those marked = 0 must be supplied. The small records carry settings and
// connection details across this border.
class IFilter;
struct UpLinkNetFeedBackInfo;

// Session status: 8 idle, 1 to 7 from the ticket request to bound.
enum : DWORD
{
    MM_SESS_STATUS_KDT_CONNECTING = 1,
    MM_SESS_STATUS_KDT_REQUESTED = 2,
    MM_SESS_STATUS_CMD_CONNECTING = 3,
    MM_SESS_STATUS_JOIN_SENT = 4,
    MM_SESS_STATUS_DATA_CONNECTING = 5,
    MM_SESS_STATUS_BINDING = 6,
    MM_SESS_STATUS_BOUND = 7,
    // Idle has the highest number, so a test such as "status >= MM_SESS_STATUS_BOUND" would take
    // an idle session for a bound one. ReSet in CMmClientSession returns the status to this value.
    MM_SESS_STATUS_IDLE = 8
};

// Progress notices (OnSessionStatus) and reported results.
enum : CmResult
{
    MM_SESS_PROGRESS_KDT_CONNECTED = 55000,
    MM_SESS_PROGRESS_KDT_ANSWERED = 55001,
    MM_SESS_PROGRESS_CMD_SHARED = 55002,
    MM_SESS_PROGRESS_JOIN_SENT = 55003,
    MM_SESS_PROGRESS_BIND_SENT = 55004,
    MM_SESS_PROGRESS_BOUND = 55005,
    MM_SESS_STATUS_BAD_VIDEO_DATA = 66001,
    // NotifyLeave passes this as both codes of the sink call. The underlying reason is kept inside
    // the session and comes out when the reconnect cycle gives up.
    MM_SESS_ERROR_CONNECTION_LOST = 65002,
    // Goes out as the first code of OnSessionJoin when the session stops trying; the second code
    // then says why.
    MM_SESS_ERROR_RECONNECT_GIVEN_UP = 65006,
    MM_SESS_ERROR_NO_MCS = 65007,
    // Used as that second code when the response timer runs out before the KDT connection was
    // made.
    MM_SESS_ERROR_KDT_TIMEOUT = 65010,
    MM_SESS_ERROR_REJECT_SILENT = 65013,
    MM_SESS_ERROR_TO_DATA_CENTRE = 65018,
    MM_SESS_ERROR_KAVEN_FULL_625 = 65024,
    MM_SESS_ERROR_KAVEN_FULL_626 = 65025,
    MM_SESS_ERROR_KAVEN_FULL_627 = 65026,
    MM_SESS_ERROR_KAVEN_FULL_628 = 65027
};

// Local end of a bound data connection.
struct MmStConnInfo
{
    WORD m_local_port = 0;
    DWORD m_local_ipnetorder = 0;
};

// A request of RebuildDataTpt.
struct MmStRebuildInfo
{
    CMmSID m_user_id;
    DWORD m_flow_type = 0;
    DWORD m_is_switch_protocol = 0;
    DWORD m_data_tpt_indication = 0;
};

// A request of SetQosParam; the filter stays the caller's.
struct MmQosControlPara
{
    DWORD m_dwFlowType = 0;
    DWORD m_dwProcessFlag = 0;
    DWORD m_dwPrimaryPriority = 0;
    DWORD m_dwTargetBandwidth = 0;
    IFilter* m_pFilterFunction = nullptr;
};

// Reference counted with CCmMutexThread as the lock type. Callers hold this interface while
// CMmClientSession implements it, so a changed signature or default here reaches both sides.
class IMmClientSession : public CCmReferenceControlT<CCmMutexThread>
{
public:
    ~IMmClientSession() override {}

    virtual CmResult JoinSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType, BYTE* lpTicket,
                                 DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen, BYTE* lpRandomNum,
                                 DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID) = 0;
    virtual CmResult JoinBoSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType, BYTE* lpTicket,
                                   DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen, BOOL bHost, WORD wSequence,
                                   BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID,
                                   DWORD dwConfID) = 0;
    // In CMmClientSession this leaves at the host's own request: the reconnect cycle is stopped
    // and the sink gets no OnSessionLeave for it.
    virtual CmResult LeaveSession(CMmSID SessionID, DWORD dwReason) = 0;
    virtual CmResult JoinChannel(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc) = 0;
    virtual CmResult LeaveChannel(CMmSID UserID, CMmSID ChannelID, DWORD dwReason) = 0;
    virtual CmResult SendData(CMmSID DestID, MM_SESSION_SEND_TYPE cSendType, MM_SESSION_FLOW_TYPE cFlowType,
                              MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength, BYTE* lpData,
                              WORD wRVNFlag, WORD wEnergy) = 0;
    // The default refuses, so a caller can tell from CM_ERROR_FAILURE that the implementation has
    // no such sending path and fall back to SendData.
    virtual CmResult SendDataNew(CMmSID /*DestID*/, MM_SESSION_SEND_TYPE /*cSendType*/,
                                 MM_SESSION_FLOW_TYPE /*cFlowType*/, MM_SEESION_PRIORITY_TYPE /*cPriority*/,
                                 WORD /*wIndex*/, DWORD /*dwLength*/, BYTE* /*lpData*/, WORD /*wRVNFlag*/,
                                 WORD /*wEnergy*/, DWORD /*dwDataFlag*/)
    {
        return CM_ERROR_FAILURE;
    }
    virtual CmResult SendRTCPData(CMmSID SourceID, WORD wLength, MM_SESSION_TRAFFIC_TYPE cTrafficType, BOOL bIsRR,
                                  BYTE* lpData) = 0;
    virtual CmResult SendCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                                 WORD wNeedRecord) = 0;
    // Like the other QoS calls below, fails unless overridden, so a setting is not taken as
    // applied when nothing handled it.
    virtual CmResult SetQosParam(const MmQosControlPara& /*qos_param*/, const CMmSID& /*user_id*/)
    {
        return CM_ERROR_FAILURE;
    }
    virtual CmResult ClearQosParam(DWORD /*flow_type*/, const CMmSID& /*user_id*/) { return CM_ERROR_FAILURE; }
    virtual CmResult SetQosOption(DWORD /*flow_type*/, DWORD /*opt_type*/, void* /*val_opt*/, DWORD /*val_buf_len*/)
    {
        return CM_ERROR_FAILURE;
    }
    virtual CmResult SendPlayCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                                     WORD wNeedRecord) = 0;
    virtual CmResult ChangeRole(CMmSID UserID, DWORD dwRole) = 0;
    // The option number decides what lpValue points to, for example a DWORD for 3 and a text
    // ending in zero for 11. The type is not checked, so number and pointer must agree.
    virtual CmResult SetOpt(DWORD dwOptType, void* lpValue) = 0;
    // The direction of lpValue depends on the option: for some it is set to point into the
    // session, while option 6 writes into a buffer the caller has already put there.
    virtual CmResult GetOpt(DWORD dwOptType, void*& lpValue) = 0;
    virtual BOOL GetSplitedTag() = 0;
    virtual CmResult RebuildDataTpt(const MmStRebuildInfo& rebuild_info) = 0;
    virtual void Stop() = 0;
    // The default returns CM_OK without writing version, so the caller's earlier value stays in
    // place.
    virtual CmResult GetTicketVersion(BYTE* /*strTicket*/, DWORD /*dwInLength*/, BYTE& /*version*/) { return CM_OK; }
    // As above, success from the default leaves pIV and dwIVLength as they were.
    virtual CmResult CreateIV(BYTE* /*lpRandomNum*/, DWORD /*dwLenRandomNum*/, DWORD /*dwConfID*/, DWORD /*dwSiteID*/,
                              DWORD /*dwMeetingNumber*/, BYTE* /*pIV*/, DWORD& /*dwIVLength*/)
    {
        return CM_OK;
    }
    virtual void SetServerType(int32_t /*lServerType*/) {}
    // Zero is the answer of an implementation that does not override this.
    virtual DWORD GetServerVer() { return 0; }
};

// The host's receiver; called on the session's thread, synchronously.
class IMmClientSessionSink
{
public:
    // The buffer is made with array new; the session frees it.
    virtual CmResult GetUserInfo(BYTE*& pUserInfo, DWORD& dwLength) = 0;
    // Reports more than the answer to a join: a connection lost before joining and a reconnect
    // cycle given up also arrive here, both with zero for SessionID and UserID.
    virtual void OnSessionJoin(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID) = 0;
    // With MM_SESS_ERROR_CONNECTION_LOST the leave is not final, because the session runs its
    // reconnect cycle after this call. With another code from the server's leave answer no
    // reconnect is started.
    virtual void OnSessionLeave(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID) = 0;
    virtual void OnRosterChanged(MM_SESSION_CHANGE_TYPE cType, const CMmRosterInfo* pRosterInfo,
                                 DWORD dwChangedNumber) = 0;
    virtual void OnChannelJoinConfirm(CmResult cmResult, CMmSID ChannelID) = 0;
    virtual void OnChannelLeaveNotify(CmResult cmReason, CMmSID ChannelID) = 0;
    virtual void OnChannelChanged(MM_SESSION_CHANGE_TYPE cType, CMmSID SessionID, CMmChannelInfo* pChannelInfo,
                                  DWORD dwChangedNumber) = 0;
    virtual void OnChannelSubscribe(CMmSID ChannelID, BOOL bUse) = 0;
    virtual void OnReceiveCommand(CMmSID ID, DWORD dwLength, BYTE* lpData) = 0;
    virtual void OnReceiveData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                               WORD wIndex, DWORD dwLength, BYTE* lpData) = 0;
    // Has an empty body, unlike OnReceiveData, so a host without video need not implement it.
    virtual void OnReceiveVideoData(CMmSID /*ChannelID*/, CMmSID /*SourceID*/, MM_SESSION_FLOW_TYPE /*cFlowType*/,
                                    MM_SEESION_PRIORITY_TYPE /*cPriority*/, WORD /*wIndex*/, DWORD /*dwLength*/,
                                    BYTE* /*lpData*/, DWORD /*nTick*/)
    {
    }
    virtual void OnReceiveRTCPData(CMmSID SourceID, MM_SESSION_TRAFFIC_TYPE cTrafficType, WORD wLength,
                                   BYTE* lpData) = 0;
    virtual void OnSessionStatus(CMmSID SessionID, DWORD dwSessionStatus) = 0;
    virtual void OnIndicateRR(DWORD dwRR) = 0;
    virtual void OnMcsEncryptInfo(MmSessionEncryptInfoEx* /*pEncryptInfo*/) {}
    virtual void OnPerfRept(const StPerfRept* /*pPerfRept*/) {}
    virtual void OnBandwidthAdjust(StRecvStatus* /*pRecvStatus*/) {}
    virtual void OnSendData() {}
    virtual void OnDataPathSwitched(BYTE /*btOrientated*/) {}
    virtual void OnNotifyDataTransptType(BYTE /*btBeUdp*/) {}
    virtual void OnDownLinkStatus(DWORD /*dwDelay*/, DWORD /*dwLossRate*/) {}
    virtual void OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo& /*uplink_net_info*/) {}
    virtual void OnRebuildResult(CMmSID /*user_id*/, CmResult /*res*/) {}
    virtual void OnDownlinkStatusRept(const MmDownLinkNetStatusForSvc& /*net_status*/, BYTE /*adjust_status*/,
                                      DWORD /*flowtype*/)
    {
    }
    virtual void OnDownLinkStatusEx(DWORD /*dwDelay*/, DWORD /*dwLossRate*/, DWORD /*flowtype*/) {}
    virtual void OnSendDataNew(DWORD /*flow_type*/) {}
    virtual void OnDataConnInfo(const MmStConnInfo& /*conninfo*/, DWORD /*flowtype*/) {}
};
