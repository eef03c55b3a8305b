// The session a host gets when it asks for a split client session: towards
// the host the session interface, towards the real session its sink.
//
// Calls are copied into events that run in order on the session task thread
// (type 2000), where the real session lives in a session manager of its
// own. Callbacks are copied into events that pass the forward thread (type
// 2002) and reach the host on its main thread, inside MmTpHeartBeat. Both
// threads are shared by every split session and live until MmTpCleanup.
//
// Taken directly on the task thread, without a copy: GetUserInfo, received
// data and video data, and commands whose first byte is 251. A slow handler
// there delays every split session.
#pragma once

#include <atomic>

#include "session/client/MmClientSessionInterface.h"
#include "toolkit/CmString.h"

class ACmThread;
class ICmEvent;

namespace _NEWCS_ {

class CMmClientSession;

class CMmSessionThreadProxy : public IMmClientSession, public IMmClientSessionSink
{
public:
    // On the host's main thread. IsGood() tells whether it could start: not
    // on another thread, nor for a session type a split session already
    // holds, nor without its threads. Made with one reference, the host's;
    // its release deletes the proxy, whether it started or not.
    CMmSessionThreadProxy(MM_SESSION_TYPE sess_type, IMmClientSessionSink* p_sink);
    ~CMmSessionThreadProxy() override;

    BOOL IsGood() const { return m_bGood; }

    // The host's side, on the main thread. The result is the post's: 0 once
    // the call is queued; what the session makes of it comes back through
    // callbacks.
    CmResult JoinSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType, BYTE* lpTicket,
                         DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen, BYTE* lpRandomNum,
                         DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID, DWORD dwConfID) override;
    CmResult JoinBoSession(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType, BYTE* lpTicket,
                           DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen, BOOL bHost, WORD wSequence,
                           BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey, DWORD dwSiteID,
                           DWORD dwConfID) override;
    // From here on no callback reaches the host and sending data fails.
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
    // The filter object is handed on, not copied: it stays the caller's.
    CmResult SetQosParam(const MmQosControlPara& qos_param, const CMmSID& user_id) override;
    CmResult ClearQosParam(DWORD flow_type, const CMmSID& user_id) override;
    CmResult SetQosOption(DWORD flow_type, DWORD opt_type, void* val_opt, DWORD val_buf_len) override;
    CmResult SendPlayCommand(CMmSID ID, MM_SESSION_SEND_TYPE cSendType, DWORD dwLength, BYTE* lpData,
                             WORD wNeedRecord) override;
    CmResult ChangeRole(CMmSID UserID, DWORD dwRole) override;
    // The value is copied. A null value or an option the session does not
    // take is refused here (10001), as the session would.
    CmResult SetOpt(DWORD dwOptType, void* lpValue) override;
    CmResult GetOpt(DWORD dwOptType, void*& lpValue) override;
    BOOL GetSplitedTag() override { return TRUE; }
    CmResult RebuildDataTpt(const MmStRebuildInfo& rebuild_info) override;
    // Closes the session on the task thread and waits for it: every call
    // posted before has run, and no call of the host's sink starts after it
    // returns. Not to be called from inside a sink call.
    void Stop() override;
    CmResult GetTicketVersion(BYTE* strTicket, DWORD dwInLength, BYTE& version) override;
    CmResult CreateIV(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                      DWORD dwMeetingNumber, BYTE* pIV, DWORD& dwIVLength) override;
    void SetServerType(int32_t lServerType) override;
    // Asked of the session on its thread; 0 while there is none.
    DWORD GetServerVer() override;

    // The session's side, on the task thread.
    CmResult GetUserInfo(BYTE*& pUserInfo, DWORD& dwLength) override;
    void OnSessionJoin(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID) override;
    void OnSessionLeave(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID) override;
    void OnRosterChanged(MM_SESSION_CHANGE_TYPE cType, const CMmRosterInfo* pRosterInfo,
                         DWORD dwChangedNumber) override;
    void OnChannelJoinConfirm(CmResult cmResult, CMmSID ChannelID) override;
    void OnChannelLeaveNotify(CmResult cmReason, CMmSID ChannelID) override;
    void OnChannelChanged(MM_SESSION_CHANGE_TYPE cType, CMmSID SessionID, CMmChannelInfo* pChannelInfo,
                          DWORD dwChangedNumber) override;
    void OnChannelSubscribe(CMmSID ChannelID, BOOL bUse) override;
    void OnReceiveCommand(CMmSID ID, DWORD dwLength, BYTE* lpData) override;
    void OnReceiveData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                       WORD wIndex, DWORD dwLength, BYTE* lpData) override;
    void OnReceiveVideoData(CMmSID ChannelID, CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType,
                            MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength, BYTE* lpData,
                            DWORD nTick) override;
    void OnReceiveRTCPData(CMmSID, MM_SESSION_TRAFFIC_TYPE, WORD, BYTE*) override {}
    void OnSessionStatus(CMmSID SessionID, DWORD dwSessionStatus) override;
    void OnIndicateRR(DWORD) override {}
    void OnMcsEncryptInfo(MmSessionEncryptInfoEx* pEncryptInfo) override;
    void OnPerfRept(const StPerfRept* pPerfRept) override;
    void OnBandwidthAdjust(StRecvStatus* pRecvStatus) override;
    void OnDataPathSwitched(BYTE) override {}
    void OnNotifyDataTransptType(BYTE btBeUdp) override;
    void OnRebuildResult(CMmSID user_id, CmResult res) override;
    void OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo& uplink_net_info) override;
    void OnDownlinkStatusRept(const MmDownLinkNetStatusForSvc& net_status, BYTE adjust_status,
                              DWORD flowtype) override;
    void OnDownLinkStatusEx(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype) override;
    void OnSendDataNew(DWORD flow_type) override;
    void OnDataConnInfo(const MmStConnInfo& conninfo, DWORD flowtype) override;

    // The main-thread halves of the callbacks: the host's sink unless the
    // proxy is leaving or stopped.
    void OnSessionJoin_m(CmResult cmResult, CmResult cmErrCode, CMmSID SessionID, CMmSID UserID);
    void OnSessionLeave_m(CmResult cmReason, CmResult cmErrCode, CMmSID SessionID);
    void OnRosterChanged_m(MM_SESSION_CHANGE_TYPE cType, const CMmRosterInfo* pRosterInfo, DWORD dwNums);
    void OnChannelRes_m(BOOL bJoined, CmResult res, CMmSID ChannelID);
    void OnChannelChanged_m(MM_SESSION_CHANGE_TYPE cType, CMmSID SessionID, CMmChannelInfo* pChannelInfo,
                            DWORD dwNums);
    void OnChannelSubscribe_m(CMmSID ChannelID, BOOL bUse);
    void OnReceiveCommand_m(CMmSID ID, DWORD dwLength, BYTE* lpData);
    void OnSessionStatus_m(CMmSID SessionID, DWORD dwSessionStatus);
    void OnMcsEncryptInfo_m(MmSessionEncryptInfoEx* pEncryptInfo);
    void OnPerfRept_m(const StPerfRept* pPerfRept);
    void OnBandwidthAdjust_m(StRecvStatus* pRecvStatus);
    void OnNotifyDataTransptType_m(BYTE btTptType);
    void OnRebuildResult_m(CMmSID user_id, CmResult res);
    void OnUplinkNetFeedBack_m(const UpLinkNetFeedBackInfo& uplink_net_info);
    void OnDownlinkStatusRept_m(const MmDownLinkNetStatusForSvc& net_status, BYTE adjust_status, DWORD flowtype);
    void OnDownLinkStatusEx_m(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype);
    void OnSendDataNew_m(DWORD flow_type);
    void OnDataConnInfo_m(const MmStConnInfo& conninfo, DWORD flowtype);

    // Posting: each takes the event over whatever happens to it.
    CmResult DoTask(ICmEvent* _pEvt, const CCmString& _t);
    void DoMain(ICmEvent* _pEvt, const CCmString& _t);
    void DoForward(ICmEvent* _pEvt, const CCmString& _t);

    // Task thread.
    void SessionLaunch_u(MM_SESSION_TYPE sess_type);
    void SessionClose_u();
    CMmClientSession* GetActualSess_u() const { return m_pSess.load(std::memory_order_acquire); }
    // Forward thread.
    BOOL IsStoped_An() const { return m_bAnotStoped; }
    void SessStoped_An() { m_bAnotStoped = TRUE; }

    IMmClientSessionSink* GetUpperSink() const { return m_pSink.load(std::memory_order_acquire); }
    BOOL IsLeaving() const { return m_bLeaveFlag.load(std::memory_order_acquire); }

    // The byte length of an option's value as the session takes it; 10001
    // for an option it does not take, 10005 for a null value.
    static CmResult GetOptValLen(DWORD dwOptType, const void* pData, DWORD& dwLen);

private:
    CmResult JoinBoSessionImpl(char* pszAddr, WORD wPort, MM_SESSION_ENCRYPTION_TYPE cEncryptType, BYTE* lpTicket,
                               DWORD dwTicketLen, BYTE* lpUserInfo, DWORD dwUserLen, BOOL bIsBo, BOOL bHost,
                               WORD wSequence, BYTE* lpRandomNum, DWORD dwRandomNumLen, DWORD dwMeetingKey,
                               DWORD dwSiteID, DWORD dwConfID, const char* pszName);
    // The main-thread halves of the channel calls: they post them.
    CmResult JoinChanl_m(CMmSID UserID, CMmSID ChannelID, BOOL bIsSrc);
    CmResult LeaveChanl_m(CMmSID UserID, CMmSID ChannelID, DWORD dwReason);
    // True when a posted callback is to be dropped on the task thread
    // (leaving); traces the stem.
    bool DropOnTask(const char* pszStem) const;
    // The host's sink for a main-thread half, or null (traced) when the
    // proxy is leaving or stopped.
    IMmClientSessionSink* SinkForMain(const char* pszLeaveStem, const char* pszNullStem) const;

    ACmThread* m_pMainThread = nullptr;
    ACmThread* m_pTaskThread = nullptr;
    ACmThread* m_pForwardThread = nullptr;
    BOOL m_bAnotStoped = FALSE;
    BOOL m_bGood = FALSE;
    std::atomic<IMmClientSessionSink*> m_pSink;
    std::atomic<CMmClientSession*> m_pSess;
    const MM_SESSION_TYPE m_sess_type;
    std::atomic<BOOL> m_bLeaveFlag;
    // The type is held among the split sessions from a good start until Stop.
    bool m_bTypeHeld = false;
};

} // namespace _NEWCS_
