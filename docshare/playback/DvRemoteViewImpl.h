// The viewer's link to the conference: a view of the documents that never
// paints, owns the conference context, the node controller it talks through
// and the session's users, and answers the controller's callbacks. In
// playback the player layer's controller is handed in by RVN_InitArm and
// only the shared-data callbacks ever arrive.
#pragma once

#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/ArmSinks.h"
#include "docshare/playback/DvArmContext.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/object/PDArchive.h"
#include "docshare/object/PDArray.h"
#include "docshare/model/PDCommands.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/DvRemoteView.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvUser.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDvApp;
class CDvSessionCtrlContext;
class CPDAnnotationPDU;
class CPDPointerPDU;
class CPDDocumentPDU;
class CPDDocumentSettingsPDU;
class CPDNetworkPDU;
class CPDPagePDU;
class CPDViewingPDU;
class CPDWbPage;
class CPDWbPageHeader;
struct tagNS_OBJCREATE;
struct tagNS_OBJDELETE;
struct tagPDAnimationEventPDU;
struct tagDVSlideStatusPdu;
struct tagNS_SYNCVIEWPORT;

// The course-material bits of a document (CPDDocument::m_dwCourseMaterial)
// and the creation time its header carries when it is shared: second 12,
// minute 34, hour 56, day 78, month 12, year 3456.
constexpr uint32_t DV_COURSE_SHARED = 0x2;
constexpr uint32_t DV_COURSE_COUNT_PAGES = 0x4;
constexpr tagPDTime kDvCourseMaterialTime = {12, 34, 56, 78, 12, 3456};

class CDvRemoteViewImpl;
class CRVNPayLoad;

// Bits of the recorder's mode: whole documents are recorded at the start;
// shared data is not configured for the recording.
constexpr uint32_t E_ALL_DOC_PAGE_MODE = 0x1;
constexpr uint32_t E_USED_CACHE_DATA_MODE = 0x20;
// The meeting-session kind of a breakout session, which is never recorded.
constexpr int DV_MEETING_SESSION_BREAKOUT = 1;
// The controller's configuration code that marks the next data as a
// recording payload (40) or a recorded block (128) of an application entity.
constexpr int32_t DV_CONFIG_RECORD = -200;

// The recorder inside the remote view: recording payloads go through the
// view's node controller to the conference's recording channel. In playing
// mode (replaying a recording) it never starts, so nothing is recorded.
struct CPDRvnRecord {
    CPDRvnRecord() = default;
    // Forgets the view; the flags, start document and mode as new.
    ~CPDRvnRecord();
    CPDRvnRecord(const CPDRvnRecord&) = delete;
    CPDRvnRecord& operator=(const CPDRvnRecord&) = delete;

    void SetRvnPlayingMode(uint8_t bPlaying);
    // Records the view's conference: the documents' recorded and captured
    // state cleared (the presenter's recorded drawings cleared first), then,
    // once the view is connected, the start state. Playing mode only sets
    // the flag; the recording starts all the same.
    void StartRecording(uint32_t hConferenceID, CDvRemoteViewImpl* pView, CDvApp* pApp);
    // Recording ends and the view is forgotten; paused.
    void PauseRecording(uint32_t hConferenceID, CDvRemoteViewImpl* pView, CDvApp* pApp);
    // Recording ends; with an application every document counts as
    // captured and not recorded.
    void StopRecording(uint32_t hConferenceID, CDvRemoteViewImpl* pView, CDvApp* pApp);
    // The presenter's current document, page and zoom written for a player
    // to start from; false when nothing could be written (not recording, a
    // breakout session, no view or application).
    bool OnStartRecord(uint32_t hConferenceID, CDvRemoteViewImpl* pView, CDvApp* pApp);
    // One payload, with the priority given; the channel is the view's and
    // the user id is not used. In playing mode an error line first. True in
    // every case.
    bool SendPdu(CRVNPayLoad& oPayload, int16_t nPriority, uint32_t userId);
    // False when it could not be handed to the controller.
    bool RecordPdu(CRVNPayLoad& oPayload, int16_t nPriority, uint32_t userId);
    // A shared block about to be sent is configured for the recording; true.
    bool SendData(uint32_t dwEntityID, uint32_t hMem);
    // False when the mode forbids configuring shared data for the recording.
    bool ConfigShareData(uint32_t dwEntityID) const;
    void RemoveRecords(uint32_t) {}
    // The process-wide meeting-session kind the viewer's user action sets.
    static void SetMeetingSession(int nKind);
    static int GetMeetingSession();

    uint32_t m_nStartDocID = 0xFFFFFFFF;
    uint32_t m_eRecordMode = E_ALL_DOC_PAGE_MODE | 0x10;
    CDvRemoteViewImpl* m_pRemoteView = nullptr;
    uint8_t m_bRvnPlayingMode = 0;
    uint8_t m_bIsRecording = 0;
    uint8_t m_bIsPaused = 0;
    uint32_t m_nConferenceID = 0xFFFFFFFF;

private:
    // The recorded and captured state of every document the application
    // holds, the built-in ones included.
    static void MarkDocuments(CDvApp& app, bool bRecorded, bool bCaptured, CDvRemoteViewImpl* pClearDrawing);
};

// A PDU held back while recording is paused.
struct tagPDCachedPDUItem {
    uint8_t nPDUType = 0;
    uint8_t nAction = 0;
    uint32_t dwDocID = 0;
    uint16_t nPageID = 0;
    uint16_t nParam = 0;
    uint16_t nPrevParam = 0;
};

// The PDUs held back while recording is paused, in the order they came
// (appended at the end, erased by position).
template <typename T>
class CPDRvnCachedPDUMgr {
public:
    virtual ~CPDRvnCachedPDUMgr() = default;
    std::vector<T>& GetItems() { return m_aItems; }

private:
    std::vector<T> m_aItems;
};

// One queued outgoing message: the bytes, their priority (0 top to 3 low)
// and destination (0 the session channel, 65535 the server node, else a
// user or channel id).
struct CPDTransaction {
    int16_t m_nPriority = 2;
    uint32_t m_dwChannel = 0;
    std::vector<uint8_t> m_aData;
};

constexpr int DV_PRIORITIES = 4;
// Conference failures, reported and otherwise without effect: the view stays
// unconnected.
constexpr unsigned DV_ERR_CONNECT = 11503;
constexpr unsigned DV_ERR_JOIN = 11504;
constexpr unsigned DV_ERR_ATTACH = 11505;
constexpr unsigned DV_ERR_ENROLL = 11506;

// A user's type in the session: the server node, the presenter, an
// attendee, an attendee who may only watch.
constexpr uint32_t DV_USER_SERVER = 1;
constexpr uint32_t DV_USER_PRESENTER = 2;
constexpr uint32_t DV_USER_ATTENDEE = 8;
constexpr uint32_t DV_USER_ATTENDEE_ONLY = 16;
constexpr uint32_t DV_NO_SERVER_ID = 65535;
constexpr uint32_t DV_SENDER_RECORDING = 0xFFFFFFFF;
// The two documents the viewer keeps for itself.
constexpr DWORD DV_INFO_DOC_ID = 0x10000;
constexpr DWORD DV_QUICKSTART_DOC_ID = 0xFFE0000;

// The remote view's files, one concern each:
//   DvRemoteViewImpl.cpp            its life and its conference link
//   DvRemoteViewRoster.cpp          the live session's set-up and its users
//   DvRemoteViewReceive.cpp         the receive dispatch (DataIndication) and
//                                   the PDUs applied in a single step
//   DvRemoteViewDocumentPdu.cpp     the document PDU's actions
//   DvRemoteViewPagePdu.cpp         the page PDU's actions: a page change's
//                                   home (OnChangePageReceive)
//   DvRemoteViewViewingPdu.cpp      the viewing PDU's actions
//   DvRemoteViewAnnotationPdus.cpp  annotations, pointers, the laser pointer
//   DvRemoteViewAnimationPdus.cpp   animation steps and events received
//   DvRemoteViewNotify.cpp          document notifications, each to its sender
//   DvRemoteViewPageSenders.cpp     the presenter's page changes and new pages
//   DvRemoteViewViewportSync.cpp    full screen and the viewport handshake
//   DvRemoteViewSenders.cpp         the other senders of the local changes
//   DvRemoteViewQueues.cpp          outgoing transactions and the pump
//   DvRemoteViewSharedData.cpp      shared-data blocks sent, asked, answered
//   DvRemoteViewRecord.cpp          recording commands, recorded-state flags
//   DvRemoteViewRecordState.cpp     what a recording holds of the documents
class CDvRemoteViewImpl : public CDvRemoteView,
                          public IArmNodeControllerSink,
                          public IArmConferenceSink,
                          public IArmApeSink,
                          public IArmSharedDataSink,
                          public IDvRemoteViewLink {
public:
    explicit CDvRemoteViewImpl(CDvApp& app);
    ~CDvRemoteViewImpl() override;
    CDvRemoteViewImpl(const CDvRemoteViewImpl&) = delete;
    CDvRemoteViewImpl& operator=(const CDvRemoteViewImpl&) = delete;

    void InitializeDvRemoteViewData();
    // Leaves the conference and drops the controller (the player layer's
    // own controller in playback is left to it).
    void Cleanup() override;
    CDvRemoteView& View() override { return *this; }
    // Playing mode: the view replays a recording; nothing it would send
    // leaves it then.
    void SetRvnPlayingMode(uint8_t bPlaying) override;
    bool IsPlayingMode() const { return m_RvnRecord.m_bRvnPlayingMode != 0; }
    bool IsRecording() const override { return m_RvnRecord.m_bIsRecording != 0; }
    // Recording commands: 0 and 3 start, 1 stops, 2 pauses; -1 without a
    // command target, else 0.
    int RvnDoCommand(DWORD dwCommand, DWORD dwParam1, DWORD dwParam2) override;
    // Nothing to configure: 1.
    int RvnConfigure(DWORD, DWORD, int32_t, int32_t, DWORD, wchar_t*) override { return 1; }
    CPDRvnRecord& GetRecorder() { return m_RvnRecord; }
    std::vector<tagPDCachedPDUItem>& GetCachedPDUs() { return m_CachedPDUMgr.GetItems(); }

    // Recorded state of a document from a PDU's recording flag: the whole
    // document, its header, one page or the pages firstPage to endPage - 1
    // (only those the document has). FALSE for no document.
    int RVN2SynchoFlag(CPDDocument* pDoc, uint16_t nFlag, uint32_t dwPageID, uint32_t dwFirstPage,
                       uint32_t dwEndPage);
    int RVN2SynchoFlag(CPDDocument* pDoc, const CPDPagePDU& pdu);
    int RVN2SynchoFlag(CPDDocument* pDoc, const CPDDocumentPDU& pdu);
    bool RVN2IsPresenter() const;
    CPDDocument* RVN2GetDocument(DWORD dwDocID) const;
    // Whether the document is, or could only be, the one shown: the active
    // one, or the only shared one besides the built-in ones (no more than
    // three documents held).
    bool RVN2IsActiveDoc(DWORD dwDocID) const;
    // Tell every node that the recording holds a document (flag 4354, its
    // pages 0 to the count) or one page of it (flag 770); TRUE.
    int RVN2SynchoRecdInfoToAll(DWORD dwDocID, DWORD dwPageCount);
    int RVN2SynchoOnePageRecdInfoToAll(DWORD dwDocID, DWORD dwPageID);
    // The rotations held back while the recording was paused, recorded for
    // the documents that still exist (the others' are dropped) when the
    // presenter's recording starts; TRUE.
    int RVN2StartRecord();
    // One held-back page PDU recorded (its action as event type); FALSE when
    // it cannot be encoded.
    int RVN2RecordPDU(const tagPDCachedPDUItem& item);
    // Recorded only: every page's annotations cleared (TRUE for no
    // document, FALSE when not recording), a document closed (TRUE).
    int RVN2OnClearDrawing(CPDDocument* pDoc);
    int RVN2OnDelDocument(DWORD dwDocID);

    // Outgoing PDUs: queued by priority and sent by the pump while live; in
    // playing mode they stay queued until the view is released.
    int SendPdu(CPDNetworkPDU* pPdu, int16_t nPriority, uint32_t dwChannel);
    // The same to the session's channel.
    int SendPdu(CPDNetworkPDU* pPdu, int16_t nPriority)
    {
        return SendPdu(pPdu, nPriority, m_ArmContext.GetChannelId());
    }
    // The bytes as given; channel 0 is taken as the session's channel at
    // once (a PDU object's channel 0 is resolved by the pump).
    int SendPdu(const uint8_t* pData, uint32_t dwSize, int16_t nPriority, uint32_t dwChannel, uint8_t bCrack);
    // Live: hands bytes to the controller (through the pre-send hook); -1
    // when not connected.
    int SendData(int16_t nPriority, const uint8_t* pData, uint32_t dwSize, uint32_t dwChannel);
    // The pre-send hook: 0 sends the bytes as given, 1 takes them (nothing
    // sent), 2 puts the bytes to send into arScratch. Here it always
    // answers 0.
    int PreSendData(int16_t* pPriority, const uint8_t* pData, uint32_t dwSize, uint32_t dwChannel,
                    CPDArchive& arScratch);
    // The queue of a priority 0 to 3 (null, with an assertion, for another).
    std::vector<std::unique_ptr<CPDTransaction>>* GetTransactions(int nPriority);
    std::vector<std::unique_ptr<CPDTransaction>>* GetJavaTransactions(int nPriority);
    int GetTransactionQueueLength(int nPriority) const;
    uint32_t GetTransactionQueueByteLength(int nPriority) const;
    void FlushTransactionQueue(int nPriority);
    void FlushJavaChannelTransactionQueue(int nPriority);
    // Every block of the four data-block queues deleted.
    void FlushAllDataBlockQueues();
    // The pump: in playing mode only the request queues move; live, the
    // transactions by priority, then the blocks to send and to request.
    void Crack(int nParam) override;
    int GetCrackDepth() const { return m_nCrackDepth; }

    // Blocks to ask the controller for (the queue takes them): TRUE, FALSE
    // for null.
    int RequestDataBlock(CPDDataBlock* pBlock);
    int RequestDataBlockFirst(CPDDataBlock* pBlock);
    // Queues every block of the list that holds no data yet (the queue
    // takes it); the others stay the caller's. The list is left as given.
    int RequestDataBlocksFromRemote(CPDArrayBase<CPDDataBlock*, 16>& aBlocks);
    int RequestDataBlocksFromRemoteFirst(CPDArrayBase<CPDDataBlock*, 16>& aBlocks);
    size_t GetRequestBlockCount() const { return m_aRequestBlocks.size(); }
    size_t GetRequestBlockFirstCount() const { return m_aRequestBlocksFirst.size(); }
    // Blocks to send (the queue takes them): any block with data, or for the
    // first queue only one with data and an entity id; 0 otherwise.
    int SendDataBlock(CPDDataBlock* pBlock);
    int SendDataBlockFirst(CPDDataBlock* pBlock);
    size_t GetSendBlockCount() const { return m_aSendBlocks.size(); }
    size_t GetSendBlockFirstCount() const { return m_aSendBlocksFirst.size(); }
    // Every block without an entity id gets one from the controller and is
    // queued to send (the queue takes it); its id is added to aIDs. Blocks
    // with an id stay the caller's. The list is left as given.
    int UpdateDataBlocksToRemote(CPDArrayBase<CPDDataBlock*, 16>& aBlocks, CPDArrayBase<uint32_t, 16>& aIDs);
    // The presenter's twin of RequestDocDataFirst: the page's ready blocks
    // pushed ahead of the others; FALSE for an unknown document or page.
    bool SendDocDataFirst(DWORD dwDocID, uint16_t nPageNo);
    // Asks the server node (page PDU action 9) for a page's content.
    void RequestPageDataFromServer(uint16_t nPageID, uint32_t dwDocID, uint32_t dwParam);
    // The page's content and table blocks asked for ahead of the others.
    bool RequestDocDataFirst(DWORD dwDocID, uint16_t nPageNo) override;
    // A block the controller answers: the first document that takes it.
    int32_t SharedDataReceived(uint32_t, uint32_t dwEntityID, uint32_t hMem, int16_t nResult) override;

    // Viewport synchronisation: the sync-end reply to a sender, and the
    // reply of one of the users a synchronisation waits for.
    void OnSendSyncEnd(uint32_t dwToUser);
    void OnReceiveSyncEnd(uint32_t dwUserID);
    void SetWaitSyncEnd(int b) { m_bWaitSyncEnd = b; }
    int GetWaitSyncEnd() const { return m_bWaitSyncEnd; }

    // Recording of a new document and its pages, asked by the document
    // model (DvRemoteViewRecordState.cpp): nothing unless the view records. bTOC 0
    // selects the extended event types.
    int RVN2OnNewDocument(CPDDocument* pDoc, uint8_t bNormal) override;
    int RVN2OnNewPage(CPDDocument* pDoc, uint32_t dwPageID, uint8_t bNormal) override;
    int RVN2OnSwitchPage(uint32_t dwDocID, uint32_t dwPageID, uint8_t bRecordDoc, uint8_t bNormal);
    int RVN2OnSwitchDocument(uint32_t dwDocID, uint8_t bRecordHeader, uint8_t bNormal);
    int RVN2OnChangeCurrentZoom(float& fZoom);
    int RVN2RecordAnnotObject(tagNS_OBJCREATE& rec);
    int RVN2OnAnnotPage(CPDDocument* pDoc, uint32_t dwPageID);

    // Senders of the local user's changes (DvRemoteViewSenders.cpp): each builds its
    // PDU, queues it for the conference and, while recording, records it.
    void OnNewDocument(DWORD dwDocID) override;
    void OnAdvancePage(const DvAdvancePageNotice& rec);
    void OnSetPresenter(long lParam);
    void OnSwitchDocument(long dwDocID, uint8_t bFlag);
    void OnClearAllPointers(long lParam);
    void OnClearDrawing(long dwPageID);
    // The zoom of the page (its GetPageNo the PDU's page; all ones without).
    void OnChangeCurrentZoom(CPDWbPage* pPage);
    void OnRenameDocument(long dwDocID);
    void OnAnimationAction(const tagPDAnimationEventPDU* pDesc);
    void OnPageRotation(DWORD dwDocID, int nPageID, int nDegree, int nOldDegree) override;
    // Animation state of a document for the session, and animation events
    // of a page's timeline (notice 10046) for the session or the server.
    void SendAnimationEventPdu(const tagPDAnimationEventPDU& rec) override;
    // lParam: the animation-event PDU (as its CPDObject), sent as given and
    // not taken; anything else sends nothing.
    void OnAnimEventSend(long lParam);
    CPDObject* MakeAnimEventPdu(uint8_t nEvent, uint32_t nPageNo, DWORD dwDocID, uint32_t nParam,
                                const CPDAnimContext* pContext) override;
    void OnAnimEventSendToServer(DWORD dwDocID, int nPageNo, uint8_t nEvent, const CPDAnimContext* pContext,
                                 uint32_t nParam) override;
    void OnSendLaserPointer(int x, int y, int bShow);
    // Shared data that do not read go to the player layer, which tells the
    // user.
    void OnDataDamaged(DWORD dwDocID, int nPageNo) override;
    void OnPageNotKept(DWORD dwDocID, int nPageNo) override;

    // Document notifications (DvRemoteViewNotify.cpp): ignored (0) while a
    // received PDU is applied; otherwise the change's sender runs (1).
    int OnDocNotify(WPARAM wCode, LPARAM lParam) override;
    // The presenter's page change (10001: the shown document, bit 31 brings
    // the others to it) and a change in a document not shown (10026).
    void OnChangeCurrentPage(long nPageNo);
    // lParam: the document and page (a tagNS_CHANGEPAGE); null sends nothing.
    void OnChangeCurrentPageBack(long lParam);
    // A page announced with its shared tables, header, title, content and
    // annotations (10014); lParam: the document and page (a tagNS_NEWPAGE),
    // null sends nothing.
    void OnNewPage(long lParam);
    void OnFullScreen();
    void OnExitFullScreen();
    // The PDU given is sent (and recorded), not taken.
    // lParam: the CPDDocumentSettingsPDU.
    void OnDocumentSettingsSend(long lParam);
    void OnClearDocument(long dwDocID);
    // The presenter's viewport for everybody (the sync button waits for
    // their sync ends) or for the user it answers; an attendee's request of
    // the presenter's viewport.
    // lParam: the viewport (a tagNS_SYNCVIEWPORT); null sends nothing.
    void OnSyncViewport(long lParam);
    void OnNeedSyncViewport(long lParam);
    // The slide states of a document, the request for the session's
    // presenter (to the server), and a file's import beginning and ending.
    void OnSendAllSlidesStatus(const tagDVSlideStatusPdu* pRec);
    void OnRequestUpdateSessionData(long lParam);
    void OnBeginImportFile(const DvBeginImportNotice* pRec);
    void OnEndImportFile(const DvEndImportNotice* pRec);
    void OnObjectCreate(const tagNS_OBJCREATE* pRec);
    void OnObjectDelete(const tagNS_OBJDELETE* pRec);
    uint32_t GetViewingParam() const { return m_dwViewingParam; }
    void SetViewingParam(uint32_t dw) { m_dwViewingParam = dw; }
    void ReleaseDvRemoteViewData();

    // The playback connection: only while replaying; 1 when taken.
    int RVN_InitArm(IArmNodeController* pArm) override;
    void SetConnectionStatus(int bConnection);
    bool IsConnected() const { return m_bConnection != 0; }
    IArmNodeController* GetArmEngine() const { return m_pArmEngine; }
    int32_t TimeTick();

    void SetCmdTarget(CPDObject* pTarget) { m_pCmdTarget = pTarget; }
    CPDObject* GetCmdTarget() const { return m_pCmdTarget; }
    CDvApp& GetApp() const { return m_App; }
    CDvArmContext& GetArmContext() { return m_ArmContext; }

    void NotifyAttendeeWhenSelectViewMode(uint8_t b) { m_bNotifyAttendeeViewMode = b; }
    // Operations of the live client that do nothing here.
    int RvnConfigure(DWORD, DWORD, long, long, DWORD, wchar_t*) { return 1; }
    void OnReorderDocument() {}
    void OnClearAllDrawing(long) {}
    void OnUpdateSessionCtrlInfo(CDvSessionCtrlContext*) {}
    void OnSendDocObjectFirst(int) {}
    void OnRequestDocObjectFirst(int) {}
    uint8_t GetNotifyAttendeeViewMode() const { return m_bNotifyAttendeeViewMode; }
    static bool IsFilterZpAndInfo(DWORD dwDocID) { return dwDocID == DV_INFO_DOC_ID || dwDocID == DV_QUICKSTART_DOC_ID; }
    CPDDoc* GetWbDoc() const { return GetMasterDoc(); }
    void SetAttendeeType(bool b) { m_bAttendeeType = b ? 1 : 0; }
    bool IsAttached() const { return m_bAttached != 0; }

    int SetProxyUserName(const wchar_t* p) { m_ArmContext.SetUserName(p); return 1; }
    int SetProxyUserPassword(const wchar_t* p) { m_ArmContext.SetUserPassword(p); return 1; }
    DWORD GetUserId() override { return m_ArmContext.GetUserId(); }
    void SetUserId(uint32_t id) override { m_ArmContext.SetUserId(id); }
    uint32_t GetNodeID() const { return m_ArmContext.GetNodeId(); }
    DWORD GetLocalNodeID() const override { return GetNodeID(); }
    void SetServerID(uint32_t id) override { m_nServerID = id; }
    uint32_t GetServerID() const { return m_nServerID; }
    uint32_t GetPresenterID() const { return m_nPresenterID; }
    int GetRosterFlag() const { return m_bRosterFlag; }
    uint32_t GetBytesRead() const { return m_dwBytesRead; }
    uint32_t GetBytesWritten() const { return m_dwBytesWritten; }

    // Users: the local user is one of them and not counted.
    int GetUserCount() const;
    uint32_t GetJavaUserNumber() const { return m_nJavaUserNumber; }
    // The view takes the user; false (and the user freed) when it cannot.
    bool AddUser(std::unique_ptr<CDvUser> pUser);
    // The last user of that id, or -1.
    int FindUser(uint32_t userID) const;
    CDvUser* GetUserInfo(uint32_t userID) const;
    // The users a viewport synchronisation waits for: every other user
    // except servers (1) and attendees of type 16, last user first.
    void BackupCurrentUserIDList();
    const std::vector<uint32_t>& GetSyncEndUsers() const { return m_aSyncEndUser; }

    // Shared data through the controller; each answers 1 without one unless
    // noted.
    int RequestSharedData(uint32_t dwEntityID);
    int RequestSharedDataFirst(uint32_t dwEntityID);
    int SendSharedDataFirst(uint32_t dwEntityID);
    int SendSharedData(uint32_t dwEntityID, uint32_t hMem, uint32_t dwGroupID, uint8_t bRVN2Record);
    int CancelRequestSharedData(DWORD dwEntityID) override;
    // Only while connected.
    void CancelAllRequestsForSharedData();
    void CancelAllRequestSharedData(DWORD dwGroupID) override;
    int CancelAllRequestSharedDatas(uint32_t dwGroupID);
    void ClearCommSharedData(DWORD dwEntityID) override;
    // Every shared block of the node (group 0); nothing calls it.
    void ClearCommSharedData();
    int ClearAllCommSharedData(DWORD dwGroupID) override;
    // Asks the controller to drop what it still holds of the priority
    // (only while connected); nothing calls it.
    void ClearCommStackQueuedData(int16_t nPriority);

    // Enrolls again with the document's roster state.
    int SetRosterState(int32_t lState) override;

    // Node-controller sink.
    int32_t ConnectConfirm(int16_t result, uint32_t value) override;
    int32_t TransportStatusIndication(int16_t type, uint32_t count) override;
    // Conference sink.
    int32_t ConferenceJoinConfirm(uint16_t hConference, char* name, int16_t result, uint32_t value) override;
    // Application-entity sink.
    int32_t ApeAttachConfirm(uint32_t hApe, int16_t result, uint32_t userID) override;
    int32_t ApeEnrollConfirm(uint32_t hApe, int16_t result, int16_t nCount, ARMSessionResource* pResources) override;
    int32_t ApeDetachIndication(uint32_t hApe, int16_t reason) override;
    int32_t ApeDataIndication(uint32_t hApe, uint32_t dwSender, uint32_t, int16_t nChannel, uint8_t* pData,
                              uint32_t dwSize) override;
    int32_t DetachIndication(int16_t reason);

    // One received PDU, applied to the documents with notifications to this
    // view held back; -1 for no data, 0 otherwise (unknown types are
    // ignored). The recording's PDUs come from sender DV_SENDER_RECORDING.
    int DataIndication(int16_t nChannel, const uint8_t* pData, uint32_t dwSize, uint32_t dwSenderID) override;

    // The live session (DvRemoteViewRoster.cpp): the context filled with
    // the session's handles and node (placeholder ids for the rest), a
    // live controller made and connected; 0 connected or connecting (1215:
    // confirmed at once), 1 without a controller, else the connect result.
    int32_t Initialize(const wchar_t* lpszServerAddress, uint16_t hConference, uint32_t hSession, uint32_t dwNodeID,
                       const wchar_t* lpszConferenceName, const wchar_t* lpszClientInfo);
    // The maker of the live controller (tests give their own; null: the
    // module's).
    static void SetLiveControllerMaker(C_IArmNodeController* (*pfnMake)());
    // The node id, in the live controller this view made and its context.
    void SetNodeID(uint32_t dwNodeID) override;
    // The enrolment confirmed without resources (the live client's action).
    void ConfirmEnrollment() override;
    // The shown document's reset (its page view's current tool).
    void ResetDoc();
    // Users added (read from their records within their length; type 16 and
    // ids already listed dropped) and removed, for rosters of this session;
    // then the server, presenter, Java clients and roster flag recomputed.
    int32_t ApeRosterChanged(uint32_t hApe, uint16_t hConference, int16_t nAdded, int16_t nRemoved, int16_t,
                             ARMApeRoster* pRosters) override;
    CDvArmModule& GetArmModule() { return m_ArmModule; }

    // Conference failures have no effect beyond a trace line.
    virtual void DvReportCommError(unsigned nError);

protected:
    // Queues a transaction of the bytes for the channel as given: 0 when
    // none could be made, else 1 (a queue that cannot grow drops it).
    int QueueTransaction(const uint8_t* pData, uint32_t dwSize, int16_t nPriority, uint32_t dwChannel, uint8_t bCrack);

protected:
    // Session-control rights, taken only from the recording or from the
    // session's presenter.
    void OnPriviledgePdu(CPDArchive& ar, uint32_t dwSenderID);
    // A new presenter named by the server.
    void OnRequestUpdateSessionDataPdu(CPDArchive& ar);
    // The document of that id through the application; null when none.
    CPDDocument* FindDocument(DWORD dwDocID) const;
    static bool IsEnabledAndVisible(const CPDDoc& doc);
    // The page count of a document with a header; 0 without one.
    static uint32_t PageCountOf(const CPDDocument& doc);
    void OnBeginImportFilePdu(CPDArchive& ar);
    void OnSlideStatusPdu(CPDArchive& ar);
    // Annotations, pointers, the laser pointer and animation events drawn
    // over a page (DvRemoteViewAnnotationPdus.cpp, DvRemoteViewAnimationPdus.cpp).
    // Annotation PDU, one handler per action (E_PD_ANNOTPDU_ACTION).
    void OnAnnotationPdu(CPDArchive& ar);
    void OnCreateAnnotationReceive(const CPDAnnotationPDU& pdu, CPDArchive& ar, CPDDocument& doc);
    void OnDeleteAnnotationReceive(const CPDAnnotationPDU& pdu, CPDDocument& doc);
    // The page's annotations and pointers read again, and the page repainted.
    void OnReloadAnnotationsReceive(const CPDAnnotationPDU& pdu, CPDArchive& ar, CPDDocument& doc);
    // Pointer PDU, one handler per action (E_PD_POINTERPDU_ACTION); a
    // pointer placed replaces the one its node had on the page.
    void OnPointerPdu(CPDArchive& ar);
    void OnCreatePointerReceive(const CPDPointerPDU& pdu, CPDArchive& ar, CPDDocument& doc);
    void OnDeletePointerReceive(const CPDPointerPDU& pdu, CPDDocument& doc);
    void OnLaserPointerPdu(CPDArchive& ar);
    void OnAnimationEventPdu(CPDArchive& ar, uint32_t dwSenderID);
    void OnApplicationPdu(CPDArchive& ar);
    void OnObjectTablePdu(CPDArchive& ar);
    void OnEndImportFilePdu(CPDArchive& ar);
    void OnAdvancePagePdu(CPDArchive& ar);
    void OnRvnInfoPdu(CPDArchive& ar);
    // Document PDU, one handler per action (E_PD_DOCPDU_ACTION): true when
    // it announced a new document (the presenter then tells the server its
    // current document).
    bool OnDocumentPdu(CPDMemArchive& ar, uint32_t dwSenderID);
    void OnNewDocumentReceive(CPDDocumentPDU& pdu, CPDMemArchive& ar, uint32_t dwSenderID);
    // The document shown, with the recorded state it carries.
    void OnSwitchDocumentReceive(const CPDDocumentPDU& pdu, uint32_t dwSenderID);
    void OnRenameDocumentReceive(const CPDDocumentPDU& pdu, CPDMemArchive& ar);
    // Page PDU, one handler per action (E_PD_PAGEPDU_ACTION): -1 for an
    // appended page whose header does not read.
    int OnPagePdu(CPDMemArchive& ar, uint32_t dwSenderID);
    // A page change: the document's current page (the shown document), or
    // its focus page in the background; with bit 31 of the page id the
    // document is shown first.
    void OnChangePageReceive(const CPDPagePDU& pdu, CPDDocument* pDoc, uint32_t dwSenderID);
    // A page announced with its content block, which is then asked for.
    int OnAppendPageReceive(CPDPagePDU& pdu, CPDDocument& doc, CPDMemArchive& ar, uint32_t dwSenderID);
    // A page whose header is all of it, stored as the document's page.
    int OnAppendBlankPageReceive(CPDPagePDU& pdu, CPDDocument& doc, CPDMemArchive& ar, uint32_t dwSenderID);
    void OnRotatePageReceive(const CPDPagePDU& pdu, CPDDocument& doc);
    // What both appends read and keep: the header (the page's offset item
    // takes it, else pOwned keeps it for the call), its page number and the
    // content block's entity id.
    struct DvAppendedPage {
        std::unique_ptr<CPDWbPageHeader> pOwned;
        CPDWbPageHeader* pHeader = nullptr;
        uint16_t nPageNo = 0;
        uint32_t dwEntityID = 0;
    };
    // The header, title, page count, offset item, recorded state and
    // annotation page of an appended page: 1, 0 when memory runs out, -1
    // when the header does not read.
    int ReadAppendedPage(CPDPagePDU& pdu, CPDDocument& doc, CPDMemArchive& ar, uint32_t dwSenderID, bool bBlank,
                         DvAppendedPage& page);
    // Viewing PDU, one handler per action (E_PD_VIEWPDU_ACTION); each
    // releases the output lock itself before it replies.
    void OnViewingPdu(CPDMemArchive& ar, uint32_t dwSenderID);
    // The presenter compares an attendee's viewport with its own: the
    // viewport to that attendee when they differ, else the sync end.
    void OnNeedSyncReceive(const CPDViewingPDU& pdu, CPDMemArchive& ar, CPDDocument& own, uint32_t dwSenderID);
    // The presenter's document, page, fit mode or viewport shown, then the
    // sync end told.
    void OnViewChangeReceive(const CPDViewingPDU& pdu, CPDMemArchive& ar, uint32_t dwSenderID);
    // The document becomes the shown one and the player layer selects it.
    void ShowDocument(DWORD dwDocID);
    // The application told of the document and page now shown (a record of
    // the document id and the page number, the rest zero).
    void NotifyDocPage(DWORD dwDocID, uint16_t nPage);
    // A u32 counted title behind the PDU; false when it cannot be read
    // whole (nothing is read past the PDU).
    bool ReadTitle(CPDMemArchive& ar, uint32_t nLength, std::wstring& strTitle);
    // The page objects a blank page and a rotation need.
    static void StoreBlankPage(CPDDocument& doc, CPDWbPageHeader* pHeader, uint16_t nPageNo);
    // Loads the page and shows every shape of it on the document's page view.
    void ShowAllShapesOfPage(CPDDocument& doc, int nPageNo);
    static int PageRotationOf(CPDDocument& doc, int nPageNo);
    // The page PDU of a page change: bFollowDocument for the shown
    // document's own change.
    void SendPageChange(CPDDocument& doc, int nPageNo, bool bFollowDocument);
    // What a page change reads of the current page (DvRemoteViewPageSenders.cpp).
    struct DvPageFacts {
        bool bExists = false;
        uint16_t nWidth = 0;
        uint16_t nHeight = 0;
        bool bPrintOrThumbnail = false;
    };
    static DvPageFacts CurrentPageFacts(CPDDocument& doc);
    static void RestoreCurrentPageAnimation(CPDDocument& doc);
    // The page number of a page object (a CPDWbPage); all ones for null.
    static uint32_t PageNoOf(const void* pPage);
    void SendFullScreen(uint8_t nAction);

public:
    // An animation event for a page of a document; bFromServer when the
    // server node sent it.
    void OnAnimEventReceive(CPDMemArchive& ar, uint8_t bFromServer);
    // Whether the document plays its animations.
    void OnDocumentSettingsReceive(CPDMemArchive& ar);
    // A presenter's clearing of every pointer of a document, or of every
    // annotation of a page: the other views repaint (10042, 10008 with the
    // page) and the document's undo and redo stacks are emptied.
    void HandleDeleteAllPointer(DWORD dwDocID);
    void HandleDeleteAllAnnotation(DWORD dwPageID, DWORD dwDocID);
    // The u16 rotation that may follow a page or viewing PDU in the archive:
    // false when there is none or it is invalid; a change is undoable.
    bool SyncRotationDegree(CPDMemArchive& ar, CPDDocument* pDoc, uint16_t nPageID);

protected:

    void RecomputeRoster();
    // Enrols the local user with the conference as presenter, else as
    // attendee (attendee-only when bAttendeeOnly); the controller's result.
    int32_t Enroll(bool bAttendeeOnly);
    void SendCommand(int nCmd, LPARAM lParam);

    CPDObject* m_pCmdTarget = nullptr;
    std::vector<std::unique_ptr<CDvUser>> m_aUsers;
    uint32_t m_nJavaUserNumber = 0;
    int16_t m_nApeProtocolType = 6;
    uint32_t m_nServerID = DV_NO_SERVER_ID;
    int m_nServerUserIndex = -1;
    uint32_t m_nPresenterID = 0;
    uint32_t m_dwViewingParam = 0;
    std::vector<uint32_t> m_aSyncEndUser;
    int m_bWaitSyncEnd = 0;
    int m_bAttendeeType = 0;
    int m_bAttached = 0;
    int m_bRosterFlag = 1;
    int m_bConnection = 0;
    CDvArmContext m_ArmContext;
    IArmNodeController* m_pArmEngine = nullptr;
    // The live controller Initialize made (m_pArmEngine then).
    std::unique_ptr<C_IArmNodeController> m_pOwnArm;
    CDvArmModule m_ArmModule;
    uint32_t m_dwBytesRead = 0;
    uint32_t m_dwBytesWritten = 0;
    uint8_t m_bViewingReceived = 0;
    CDvApp& m_App;
    uint8_t m_bNotifyAttendeeViewMode = 1;

    CPDRvnRecord m_RvnRecord;
    CPDRvnCachedPDUMgr<tagPDCachedPDUItem> m_CachedPDUMgr;
    std::vector<std::unique_ptr<CPDTransaction>> m_aTransactions[DV_PRIORITIES];
    // The Java channel's transactions: flushed at release, never filled.
    std::vector<std::unique_ptr<CPDTransaction>> m_aJavaTransactions[DV_PRIORITIES];
    std::vector<std::unique_ptr<CPDDataBlock>> m_aSendBlocks;
    std::vector<std::unique_ptr<CPDDataBlock>> m_aSendBlocksFirst;
    std::vector<std::unique_ptr<CPDDataBlock>> m_aRequestBlocks;
    std::vector<std::unique_ptr<CPDDataBlock>> m_aRequestBlocksFirst;
    int m_nCrackDepth = 0;
    // Set by a handler that met a PDU too damaged to apply.
    bool m_bMalformed = false;
    DWORD m_dwLastRequestDocID = 0xFFFFFFFE;
    int m_nLastRequestPageNo = -2;
    DWORD m_dwLastSendDocID = 0xFFFFFFFE;
    int m_nLastSendPageNo = -2;
};

// A trace line of the remote view, formatted (at most 255 characters).
void DvRemoteViewTrace(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));

// The application's remote view (CDvApp's maker).
IDvRemoteViewLink* DvMakeRemoteView(CDvApp& app);
