// The recording provider object of libfeeder: it opens one recording for the
// playback engine, locally from a saved-recording container or online from
// the recording server, answers the engine's requests through the request
// manager and keeps the list of the engine's outstanding online requests.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/provider/RequestManager.h"
#include "player/provider/rvn_pse_provider.h"
#include "session/pdu/MmSID.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmString.h"
#include "toolkit/CmTimerWrapperID.h"

// Status codes the provider itself reports to the engine.
constexpr DWORD RVN_STATUS_VERSION_UNSUPPORTED = 1003;
constexpr DWORD RVN_STATUS_DUPLICATE_REQUEST = 3081;
constexpr DWORD RVN_STATUS_INIT_OVERDUE = 3082;
// The newest recording file format version the provider plays.
constexpr DWORD RVN_MAX_FILE_VERSION = 0x10000;

// The provider's side of the playback session with the recording server (a
// client media session of type 16): what the provider calls on it.
class IRvnServerSession
{
public:
    virtual ~IRvnServerSession() = default;
    virtual CmResult JoinSession(char* pszAddr, WORD wPort, BYTE cEncryptType, BYTE* lpTicket, DWORD dwTicketLen,
                                 BYTE* lpUserInfo, DWORD dwUserInfoLen, BYTE* lpRandomNum, DWORD dwRandomNumLen,
                                 DWORD dwReserved, DWORD dwSiteID, DWORD dwRecordID) = 0;
    virtual CmResult LeaveSession(CMmSID aSessionID, DWORD dwReason) = 0;
    virtual CmResult SendPlayCommand(CMmSID aSender, BYTE bSendType, DWORD dwLength, BYTE* pData,
                                     WORD wRecordFlag) = 0;
    virtual CmResult SetOpt(DWORD dwOption, void* pValue) = 0;
    virtual CmResult GetOpt(DWORD dwOption, void*& pValue) = 0;
};

class CRVNProvider;

// Makes the session an online join rides on, bound to the provider as its
// sink, into pSession; the client media session layer's result, with
// pSession null when it made none.
using RvnServerSessionFactory = CmResult (*)(CRVNProvider* pProvider, IRvnServerSession*& pSession);
// The factory the online join uses; without one an online join fails with
// 10001. Returns the previous one.
RvnServerSessionFactory RvnSetServerSessionFactory(RvnServerSessionFactory pfnFactory);

// Seconds of the clock the request list and the check timer read;
// replaceable for tests (null restores the system clock).
using RvnSecondsClock = time_t (*)();
void RvnSetSecondsClock(RvnSecondsClock pfnClock);
time_t RvnNowSeconds();

class CRVNProvider : public IRVNProvider, public IReqManagerSink, public CCmTimerWrapperIDSink
{
public:
    enum MODIFY_REQUEST_TYPE
    {
        MODIFY_PART = 0,
        MODIFY_LAST = 1,
        MODIFY_CANCEL = 2
    };

    // One outstanding online raw-data request.
    class CReqTimeNode : public CRawDataRequest
    {
    public:
        explicit CReqTimeNode(CCmMessageBlock& aMb) : CRawDataRequest(aMb) {}

        // Listed more than 14 s ago and no entry offset moved since the last check.
        bool Expired(time_t tNow);
        void UpdateNode(time_t tNow);

        time_t m_tInsertTime = 0;
        WORD m_wResendCount = 0;
    };

    // The engine's outstanding online raw-data requests.
    class CRequestList
    {
    public:
        CRequestList() = default;
        ~CRequestList();

        CRequestList(const CRequestList&) = delete;
        CRequestList& operator=(const CRequestList&) = delete;

        // 0; 3081 for a number already listed; 10001 for bytes that are not a
        // raw-data request of 1 to 255 entries.
        int AddRequest(const BYTE* pData, DWORD dwLength);
        int ModifyRequest(WORD wReqNum, BYTE bDataType, DWORD dwFileID, DWORD dwLength, int& bFinished,
                          DWORD& dwOffset, MODIFY_REQUEST_TYPE eType);
        int ResendAllRequest(IRvnServerSession* pSession, CMmSID aSender);
        int ResendExpiredRequest(IRvnServerSession* pSession, CMmSID aSender);
        WORD CreateNewReqID(WORD wReqNum) const;
        WORD GetMapRequest(WORD wReqNum);
        int RomoveServerReq(CReqTimeNode* pReq, IRvnServerSession* pSession, CMmSID aSender);
        int CancelRequest(WORD wReqNum, BYTE bDataType);
        void ClearAllRequest();

        size_t Size() const { return m_listRequest.size(); }
        const CReqTimeNode* Find(WORD wReqNum) const;

    private:
        int SendNode(CReqTimeNode& aNode, IRvnServerSession* pSession, CMmSID aSender);

        std::list<std::unique_ptr<CReqTimeNode>> m_listRequest;
        std::map<WORD, WORD> m_mapReqID;
    };

    explicit CRVNProvider(IRVNProviderSink* pSink);
    ~CRVNProvider() override;

    CRVNProvider(const CRVNProvider&) = delete;
    CRVNProvider& operator=(const CRVNProvider&) = delete;

    // IRVNProvider
    uint32_t JoinRVNProvider(tagRVNSessionInfo& info, int bLocal) override;
    uint32_t LeaveRVNProvider(uint32_t dwReason) override;
    uint32_t SendRVNData(uint32_t dwLen, uint8_t* lpData) override;
    uint32_t DownloadRequest(uint32_t dwLen, uint8_t* lpData) override;
    uint32_t PlayRequest(uint32_t dwLen, uint8_t* lpData) override;
    uint32_t RVNSave(char* szFileName) override;
    uint32_t SetRVNOpt(uint32_t dwOption, void* pValue) override;
    uint32_t GetRVNOpt(uint32_t dwOption, void*& pValue) override;

    // IReqManagerSink
    void OnStatus(DWORD dwStatus) override;
    int OnDataReady(DWORD dwLength, const BYTE* pData) override;
    int OnDataReady(DWORD dwTotalLen, const BYTE* pHead, DWORD dwDataLen, const BYTE* pData) override;

    // CCmTimerWrapperIDSink: the 15 s check of the online mode.
    void OnTimer(CCmTimerWrapperID* aId) override;

    // The server session's notices.
    CmResult GetUserInfo(BYTE*& pBuffer, DWORD& dwLength);
    void OnSessionJoin(CmResult nResult, DWORD dwErrCode, CMmSID aSessionID, CMmSID aUserID);
    void OnSessionLeave(CmResult nReason, DWORD dwErrCode, CMmSID aSessionID);
    void OnReceiveCommand(CMmSID aSender, DWORD dwLength, BYTE* pData);
    void OnReceiveData(CMmSID aSessionID, BYTE bFlowType, BYTE bPriority, WORD wReserved, DWORD dwLength,
                       BYTE* pData);
    void OnSessionStatus(CMmSID aSessionID, DWORD dwStatus);

    // Leaves the online session and destroys it.
    CmResult LeaveSession(DWORD dwReason);

    const CCmString& GetUserName() const { return m_strUserName; }
    CRequestList& GetRequestList() { return m_RequestList; }
    CRequestManager* GetRequestManager() const { return m_pRequestManager; }
    CCmTimerWrapperID* GetCheckTimer() { return &m_CheckTimer; }

    // A name of the server's file list that may become a cache file name.
    static bool IsSafeCacheName(const char* szName, WORD wNameLen);

private:
    // The engine's notices; without a sink an assertion is traced instead.
    void ForwardStatus(DWORD dwStatus);
    void ForwardJoin(DWORD dwResult);
    void ForwardLeave();
    int CheckInitFileLen(DWORD dwFileID, DWORD dwWrittenLen);
    void HandleRawData(CCmMessageBlock& aMb);
    // Index (bIndex) or static data: to the engine whole, then into the
    // cache file being filled.
    void HandleInitData(bool bIndex, CCmMessageBlock& aMb, DWORD dwLength, BYTE* pData);
    void HandleFileList(CCmMessageBlock& aMb);
    void HandleInitDone(DWORD dwLength, BYTE* pData);
    uint32_t JoinOnline();
    void FreeJoinParams();
    void DestroySession();
    // Hands the request manager to the controller for deletion, keeping the
    // problem texts the engine has not taken yet.
    void RetireRequestManager();

    // The provider's copy of the join parameters.
    struct JoinParams
    {
        std::vector<char> addr;  // NUL-terminated; empty when none
        WORD wPort = 0;
        BYTE cEncryptType = 0;
        std::vector<BYTE> ticket;
        std::vector<BYTE> random;
        DWORD dwSiteID = 0;
        DWORD dwRecordID = 0;
    };

    int m_bLocalMode = 0;
    IRVNProviderSink* m_pRvnSink;
    // The problem text last handed out by GetRVNOpt; it stays until the next.
    std::string m_strProblem;
    // Problem texts of a recording left before the engine took them: the
    // engine may leave from inside the answer that made it give up, and
    // still shows them after.
    std::deque<std::string> m_LeftProblems;
    IRvnServerSession* m_pClientSession = nullptr;
    CRequestManager* m_pRequestManager = nullptr;
    CRequestManagerCtrl* m_pRequestCtrl = nullptr;
    CRequestList m_RequestList;
    CMmSID m_UserID;
    CMmSID m_SessionID;
    CCmString m_strUserName;
    JoinParams m_RVNSessionInfo;
    std::vector<BYTE> m_InitRequest;  // the pending init request; empty when none
    int m_bInitReceived = 0;
    time_t m_tInitProgress = 0;
    DWORD m_dwIndexOffset = 0;
    DWORD m_dwIndexFileID = 0;
    DWORD m_dwStaticOffset = 0;
    DWORD m_dwStaticFileID = 0;
    std::vector<BYTE> m_UserInfoBlock;
    int m_bFirstOnJoinSession = 1;
    int m_bRejoined = 0;
    // A file list was taken since the online join; only then does a
    // reconnection's list change nothing.
    int m_bFileListTaken = 0;
    CCmString m_strSessionOption;
    CCmTimerWrapperID m_CheckTimer;
    DWORD m_dwLeaveReason = 0;
    std::map<DWORD, DWORD> m_mapFileSize;
    // Failed length checks of the current join.
    DWORD m_dwCheckFailCount = 0;
};
