// The viewer's link to the conference: a view of the documents that never
// paints, owns the conference context, the node controller it talks through
// and the session's users, and answers the controller's callbacks. In
// playback the player layer's controller is handed in by RVN_InitArm and
// only the shared-data callbacks ever arrive.
#pragma once

#include "docshare/playback/ArmNodeController.h"
#include "docshare/playback/ArmSinks.h"
#include "docshare/playback/DvArmContext.h"
#include "docshare/model/PDArchive.h"
#include "docshare/viewer/DvRemoteView.h"
#include "docshare/viewer/DvUser.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDvApp;

// Commands the view hands to its command target.
constexpr int DV_CMD_BYTES_READ = 10131;
constexpr int DV_CMD_BYTES_WRITTEN = 10132;
constexpr int DV_CMD_ENROLLED = 10307;
constexpr int DV_CMD_DETACHED = 10308;

// Conference failures, reported and otherwise without effect: the view stays
// unconnected.
constexpr unsigned DV_ERR_CONNECT = 11503;
constexpr unsigned DV_ERR_JOIN = 11504;
constexpr unsigned DV_ERR_ATTACH = 11505;
constexpr unsigned DV_ERR_ENROLL = 11506;

constexpr uint32_t DV_NO_SERVER_ID = 65535;
constexpr uint32_t DV_SENDER_RECORDING = 0xFFFFFFFF;
// The application answers whether session control applies into the 32-bit
// flag the parameter points at.
constexpr int DV_CMD_QUERY_SESSION_CTRL = 10328;
// The two documents the viewer keeps for itself.
constexpr DWORD DV_INFO_DOC_ID = 0x10000;
constexpr DWORD DV_QUICKSTART_DOC_ID = 0xFFE0000;

class CDvRemoteViewImpl : public CDvRemoteView,
                          public IArmNodeControllerSink,
                          public IArmConferenceSink,
                          public IArmApeSink,
                          public IArmSharedDataSink {
public:
    explicit CDvRemoteViewImpl(CDvApp& app);
    ~CDvRemoteViewImpl() override;
    CDvRemoteViewImpl(const CDvRemoteViewImpl&) = delete;
    CDvRemoteViewImpl& operator=(const CDvRemoteViewImpl&) = delete;

    void InitializeDvRemoteViewData();
    // Leaves the conference and drops the controller (the player layer's
    // own controller in playback is left to it).
    void Cleanup();
    void ReleaseDvRemoteViewData();

    // The playback connection: only while replaying; 1 when taken.
    int RVN_InitArm(IArmNodeController* pArm);
    void SetConnectionStatus(int bConnection);
    bool IsConnected() const { return m_bConnection != 0; }
    IArmNodeController* GetArmEngine() const { return m_pArmEngine; }
    int32_t TimeTick();

    void SetCmdTarget(CPDObject* pTarget) { m_pCmdTarget = pTarget; }
    CPDObject* GetCmdTarget() const { return m_pCmdTarget; }
    CDvApp& GetApp() const { return m_App; }
    CDvArmContext& GetArmContext() { return m_ArmContext; }

    void NotifyAttendeeWhenSelectViewMode(uint8_t b) { m_bNotifyAttendeeViewMode = b; }
    uint8_t GetNotifyAttendeeViewMode() const { return m_bNotifyAttendeeViewMode; }
    static bool IsFilterZpAndInfo(DWORD dwDocID) { return dwDocID == DV_INFO_DOC_ID || dwDocID == DV_QUICKSTART_DOC_ID; }
    CPDDoc* GetWbDoc() const { return GetMasterDoc(); }
    void SetAttendeeType(bool b) { m_bAttendeeType = b ? 1 : 0; }
    bool IsAttached() const { return m_bAttached != 0; }

    int SetProxyUserName(const wchar_t* p) { m_ArmContext.SetUserName(p); return 1; }
    int SetProxyUserPassword(const wchar_t* p) { m_ArmContext.SetUserPassword(p); return 1; }
    DWORD GetUserId() override { return m_ArmContext.GetUserId(); }
    void SetUserId(uint32_t id) { m_ArmContext.SetUserId(id); }
    uint32_t GetNodeID() const { return m_ArmContext.GetNodeId(); }
    void SetServerID(uint32_t id) { m_nServerID = id; }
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
    void CancelRequestSharedData(DWORD dwEntityID) override;
    // Only while connected.
    void CancelAllRequestsForSharedData();
    void CancelAllRequestSharedData(DWORD dwGroupID) override;
    int CancelAllRequestSharedDatas(uint32_t dwGroupID);
    void ClearCommSharedData(DWORD dwEntityID) override;
    void ClearAllCommSharedData(DWORD dwGroupID) override;
    int ClearAllCommSharedDatas(uint32_t dwGroupID);

    // Enrolls again with the document's roster state.
    void SetRosterState(int32_t lState) override;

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
    virtual int DataIndication(int16_t nChannel, const uint8_t* pData, uint32_t dwSize, uint32_t dwSenderID);

    // Conference failures have no effect beyond a trace line.
    virtual void DvReportCommError(unsigned nError);

protected:
    // Session-control rights, taken only from the recording or from the
    // session's presenter.
    void OnPriviledgePdu(CPDArchive& ar, uint32_t dwSenderID);
    // A new presenter named by the server.
    void OnRequestUpdateSessionDataPdu(CPDArchive& ar);
    // The document of that id through the application; null when none.
    CPDDocument* FindDocument(DWORD dwDocID) const;
    void OnBeginImportFilePdu(CPDArchive& ar);
    void OnSlideStatusPdu(CPDArchive& ar);

public:
    // An animation event for a page of a document; bFromServer when the
    // server node sent it.
    void OnAnimEventReceive(CPDArchive& ar, uint8_t bFromServer);
    // Whether the document plays its animations.
    void OnDocumentSettingsReceive(CPDArchive& ar);
    // A presenter's clearing of every pointer of a document, or of every
    // annotation of a page: the other views repaint (10042, 10008 with the
    // page) and the document's undo and redo stacks are emptied.
    void HandleDeleteAllPointer(DWORD dwDocID);
    void HandleDeleteAllAnnotation(DWORD dwPageID, DWORD dwDocID);
    // The u16 rotation that may follow a page or viewing PDU in the archive:
    // false when there is none or it is invalid; a change is undoable.
    bool SyncRotationDegree(CPDArchive& ar, CPDDocument* pDoc, uint16_t nPageID);

protected:

    // Enrolls the local user with the conference; the controller's result.
    int32_t Enroll();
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
    uint32_t m_dwBytesRead = 0;
    uint32_t m_dwBytesWritten = 0;
    uint8_t m_bViewingReceived = 0;
    CDvApp& m_App;
    uint8_t m_bNotifyAttendeeViewMode = 1;
};
