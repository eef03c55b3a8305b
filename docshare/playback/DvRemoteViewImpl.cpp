// The remote view's life and its conference link: set-up and clean-up, the
// playback connection, the cipher's route, the timer tick, the command
// target, and the node controller's conference callbacks.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/playback/RVNRecords.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/viewer/DvApp.h"

#include <cstdarg>
#include <cstdio>
#include <new>

// Runs the remote view's life and its way into a conference. Live, the controller's callbacks form
// a chain: ConnectConfirm joins the conference, ConferenceJoinConfirm attaches, ApeAttachConfirm
// enrols, and ApeEnrollConfirm marks the view connected and informs the command target. In
// playback RVN_InitArm replaces that chain by taking a ready controller. The handles and ids each
// step gains are kept in m_ArmContext for the next one, and the cipher reaches the same context
// and controller through static pointers that the constructor sets and the destructor clears.
void DvRemoteViewTrace(const char* lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    PDRvnTraceV(PD_TRACE_INFO, lpszFormat, args);
    va_end(args);
}

// The cipher's view of the remote view: its node controller and its
// context's application entity.
CDvRemoteView* CPDCrypto::s_pRemoteView = nullptr;
CDvArmContext* CPDCrypto::s_pArmContext = nullptr;

void CPDCrypto::SetRemoteView(CDvRemoteView* pRemoteView)
{
    // Null, or a view of another class, gives null here, and the context and PKI flag pointers
    // below are then reset as well.
    auto* pView = dynamic_cast<CDvRemoteViewImpl*>(pRemoteView);
    s_pRemoteView = pView;
    // This points into the view itself, so it is valid only as long as the view lives.
    s_pArmContext = pView ? &pView->GetArmContext() : nullptr;
    UsePKIFlag(s_pArmContext ? &s_pArmContext->m_bPKIEnabled : nullptr);
}

void CPDCrypto::Initialize()
{
    GetArmEngine();
}

IArmNodeController* CPDCrypto::GetArmEngine()
{
    // The static cast holds because SetRemoteView stores only a pointer that passed its
    // dynamic_cast, or null.
    auto* pView = static_cast<CDvRemoteViewImpl*>(s_pRemoteView);
    return pView ? pView->GetArmEngine() : nullptr;
}

void CPDCrypto::EncryptEntirePDU(bool bEncrypt)
{
    IArmNodeController* pArm = GetArmEngine();
    if (!pArm || !s_pArmContext)
        return;
    uint32_t aData[2] = {s_pArmContext->GetApeHandle(), 4};
    pArm->Config(bEncrypt ? PD_ARM_CONFIG_ENCRYPT_ON : PD_ARM_CONFIG_ENCRYPT_OFF, aData);
}

CDvRemoteViewImpl::CDvRemoteViewImpl(CDvApp& app) : m_App(app)
{
    // In the constructor's body the object already has its final dynamic type, so the dynamic_cast
    // in SetRemoteView succeeds; called from a base class constructor it would give null.
    CPDCrypto::SetRemoteView(this);
    InitializeDvRemoteViewData();
    m_nServerUserIndex = -1;
    m_bNotifyAttendeeViewMode = 1;
}

CDvRemoteViewImpl::~CDvRemoteViewImpl()
{
    // Done while the cipher still knows the view, so the leave and disconnect calls run with its
    // pointers intact.
    ReleaseDvRemoteViewData();
    // The cipher forgets a view that goes.
    if (CPDCrypto::s_pRemoteView == this)
        CPDCrypto::SetRemoteView(nullptr);
}

// Only resets fields. The controller pointer is dropped without detaching or disconnecting, so a
// view in use needs Cleanup first.
void CDvRemoteViewImpl::InitializeDvRemoteViewData()
{
    m_nCrackDepth = 0;
    m_pArmEngine = nullptr;
    m_dwBytesRead = 0;
    m_dwBytesWritten = 0;
    SetConnectionStatus(0);
    m_pCmdTarget = nullptr;
    m_nJavaUserNumber = 0;
    m_nServerID = DV_NO_SERVER_ID;
    m_nApeProtocolType = 6;
    m_nPresenterID = 0;
    m_dwViewingParam = 0;
    // Swapping with an empty vector also gives back its memory, which clear() need not do.
    std::vector<uint32_t>().swap(m_aSyncEndUser);
    m_bWaitSyncEnd = 0;
    m_bAttendeeType = 0;
    m_bAttached = 0;
    m_bRosterFlag = 1;
    m_nViewType = PD_VIEW_REMOTE;
    m_bViewingReceived = 0;
}

void CDvRemoteViewImpl::Cleanup()
{
    // Must come before the status is set to 0, because requests are cancelled only while the view
    // is connected.
    CancelAllRequestsForSharedData();
    SetConnectionStatus(0);
    if (m_pArmEngine) {
        // A handle of 0 means the view is not attached, so there is nothing to detach.
        if (const uint32_t hApe = m_ArmContext.GetApeHandle())
            m_pArmEngine->ApeDetach(hApe);
        char* pszName = WcharToUtf8(m_ArmContext.GetConferenceName());
        m_pArmEngine->ConferenceLeaveRequest(pszName, m_ArmContext.GetConferenceHandle(), this);
        PDFreeMem(pszName);
        m_pArmEngine->Disconnect(this, 1);
        m_pArmEngine->Destroy();
        // In playback the controller is the player layer's. Outside it the
        // controller goes, but only the one this view made: one handed over
        // for playback is never this view's to delete.
        if (!IsPlayingMode() && m_pArmEngine == m_pOwnArm.get())
            m_pOwnArm.reset();
    }
    // Cleared in both modes, so a second Cleanup, such as the destructor's after an explicit one,
    // skips the whole block above.
    m_pArmEngine = nullptr;
}

void CDvRemoteViewImpl::ReleaseDvRemoteViewData()
{
    Cleanup();
    // Users are destroyed from the last to the first; the swap below then frees the vector's
    // memory.
    while (!m_aUsers.empty())
        m_aUsers.pop_back();
    std::vector<std::unique_ptr<CDvUser>>().swap(m_aUsers);
    for (int nPriority = 0; nPriority < DV_PRIORITIES; ++nPriority)
        FlushJavaChannelTransactionQueue(nPriority);
    for (int nPriority = 0; nPriority < DV_PRIORITIES; ++nPriority)
        FlushTransactionQueue(nPriority);
    FlushAllDataBlockQueues();
}

// Outside a replay the controller is refused with 0. In a replay even null is taken and answered
// with 1, but the view then counts as unconnected. The view only borrows the pointer: m_pOwnArm is
// not set.
int CDvRemoteViewImpl::RVN_InitArm(IArmNodeController* pArm)
{
    if (!IsReplay())
        return 0;
    m_pArmEngine = pArm;
    SetConnectionStatus(pArm ? 1 : 0);
    // The same value as DV_SENDER_RECORDING, so in playback the recording's sender id equals the
    // presenter's id.
    m_nPresenterID = UINT32_MAX;
    return 1;
}

void CDvRemoteViewImpl::SetConnectionStatus(int bConnection)
{
    m_bConnection = bConnection;
    DvRemoteViewTrace("CDvRemoteView::SetConnectionStatus,m_bConnection = %d", bConnection);
}

int32_t CDvRemoteViewImpl::TimeTick()
{
    return m_pArmEngine ? m_pArmEngine->Config(101, nullptr) : 0;
}

void CDvRemoteViewImpl::SendCommand(int nCmd, LPARAM lParam)
{
    if (m_pCmdTarget)
        m_pCmdTarget->OnCommand(nCmd, lParam);
}

// A conference failure leaves the view unconnected; the report itself does
// nothing.
void CDvRemoteViewImpl::DvReportCommError(unsigned) {}

// Users

// Shared data

// Conference callbacks of a live meeting

int32_t CDvRemoteViewImpl::ConnectConfirm(int16_t result, uint32_t value)
{
    if (result != ARM_SUCCESSFUL) {
        OXAssert("result==ARM_SUCCESSFUL", "DvRemoteViewImpl.cpp", __LINE__);
        DvReportCommError(DV_ERR_CONNECT);
    } else {
        char* pszName = WcharToUtf8(m_ArmContext.GetConferenceName());
        // Without a controller the result is -1, which ends in the join error below.
        const int32_t nRet = m_pArmEngine
                                 ? m_pArmEngine->ConferenceJoinRequest(pszName, m_ArmContext.GetConferenceHandle(), this, 3)
                                 : -1;
        // An already joined conference is treated as a success at once by calling the confirmation
        // directly. A result of 0 does nothing more here; the next step is then the controller's
        // own call of ConferenceJoinConfirm.
        if (nRet == ARM_ALREADY_JOINED)
            ConferenceJoinConfirm(m_ArmContext.GetConferenceHandle(), pszName, ARM_SUCCESSFUL, value);
        else if (nRet != 0)
            DvReportCommError(DV_ERR_JOIN);
        // Freed only now because the direct confirmation above is still given the name.
        PDFreeMem(pszName);
    }
    CPDCrypto::Initialize();
    return 0;
}

int32_t CDvRemoteViewImpl::ConferenceJoinConfirm(uint16_t, char*, int16_t result, uint32_t)
{
    if (result != ARM_SUCCESSFUL || !m_pArmEngine) {
        DvReportCommError(DV_ERR_JOIN);
        return 0;
    }
    // The name is taken from the context again; the callback's own name and handle arguments are
    // not used.
    char* pszName = WcharToUtf8(m_ArmContext.GetConferenceName());
    ArmHandle hApe = 0;
    // Here 0 means success and hApe holds the new handle.
    if (m_pArmEngine->ApeAttach(this, pszName, m_ArmContext.GetConferenceHandle(), &hApe) == 0) {
        m_ArmContext.SetApeHandle(hApe);
    } else
        DvReportCommError(DV_ERR_ATTACH);
    PDFreeMem(pszName);
    return 0;
}

int32_t CDvRemoteViewImpl::Enroll(bool bAttendeeOnly)
{
    // Without a master document of this class the user enrols as an attendee, with roster state 0.
    auto* pDoc = dynamic_cast<CPDDocument*>(GetMasterDoc());
    CDvWinUser user;
    if (pDoc && pDoc->IsPresenter()) {
        user.SetUserType(DV_USER_PRESENTER);
        // Enrolling as presenter also records the local user as the session's presenter.
        m_nPresenterID = m_ArmContext.GetUserId();
    } else {
        user.SetUserType(bAttendeeOnly ? DV_USER_ATTENDEE_ONLY : DV_USER_ATTENDEE);
    }
    user.SetNodeID(m_ArmContext.GetNodeId());
    user.SetUserID(m_ArmContext.GetUserId());
    CPDMemArchive ar;
    // A user record that cannot be written whole is not enrolled with.
    if (!user.SerializeToArchive(ar) || !m_pArmEngine)
        return -1;
    const uint32_t dwSessionData = m_ArmContext.GetSessionData();
    // Lowest byte first, whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
    const uint8_t abSessionData[4] = {static_cast<uint8_t>(dwSessionData), static_cast<uint8_t>(dwSessionData >> 8),
                                      static_cast<uint8_t>(dwSessionData >> 16),
                                      static_cast<uint8_t>(dwSessionData >> 24)};
    const ARMSessionResource resource = {ARM_RESOURCE_CHANNEL, "c_session_id", 1, 0, 0};
    return m_pArmEngine->ApeEnroll(m_ArmContext.GetApeHandle(), static_cast<uint32_t>(m_nApeProtocolType),
                                   m_ArmContext.GetSessionHandle(), abSessionData, 1, &resource, ar.GetBuffer(),
                                   ar.GetArchiveSize(), pDoc ? static_cast<uint32_t>(pDoc->GetRosterState()) : 0);
}

int32_t CDvRemoteViewImpl::ApeAttachConfirm(uint32_t hApe, int16_t result, uint32_t userID)
{
    if (result == ARM_SUCCESSFUL) {
        // Must be stored before Enroll, which puts it into the user record.
        m_ArmContext.SetUserId(userID);
        // Covers a confirmation that comes before ConferenceJoinConfirm has stored the handle;
        // Enroll would otherwise pass 0.
        if (m_ArmContext.GetApeHandle() == 0)
            m_ArmContext.SetApeHandle(hApe);
        // Without a controller there is nobody to enrol with.
        if (Enroll(m_bAttendeeType != 0) != 0)
            DvReportCommError(DV_ERR_ENROLL);
    } else {
        DvReportCommError(DV_ERR_ATTACH);
    }
    // Follows the attach result alone: a failed enrolment still leaves the view attached.
    m_bAttached = result == ARM_SUCCESSFUL ? 1 : 0;
    return 0;
}

int CDvRemoteViewImpl::SetRosterState(int32_t)
{
    if (!m_pArmEngine)
        return 0;
    // Enrolled again as presenter or attendee; the attendee-only type is the
    // first enrolment's.
    if (Enroll(false) != 0)
        DvReportCommError(DV_ERR_ENROLL);
    return 1;
}

int32_t CDvRemoteViewImpl::ApeEnrollConfirm(uint32_t, int16_t result, int16_t nCount, ARMSessionResource* pResources)
{
    // The command target's address as an int in decimal.
    DvRemoteViewTrace("ApeEnrollConfirm start, result = %d,m_pCmdTarget = %d", result,
                      static_cast<int>(reinterpret_cast<intptr_t>(m_pCmdTarget)));
    if (result != ARM_SUCCESSFUL) {
        DvReportCommError(DV_ERR_ENROLL);
        return 0;
    }
    // The first resource's value serves as both session id and channel id. With no channel
    // resource both keep their earlier values.
    if (nCount >= 1 && pResources && pResources[0].type == ARM_RESOURCE_CHANNEL) {
        m_ArmContext.SetSessionId(pResources[0].value);
        m_ArmContext.SetChannelId(pResources[0].value);
    }
    // Set before the command and the recorder's start, so both find the view connected.
    SetConnectionStatus(1);
    SendCommand(PD_CMD_SESSION_ATTACH, static_cast<LPARAM>(m_ArmContext.GetUserId()));
    // A recording started before the session was enrolled gets its start
    // state now, from the application the commands go to (none when they go
    // elsewhere).
    m_RvnRecord.OnStartRecord(m_ArmContext.GetConferenceId(), this, dynamic_cast<CDvApp*>(m_pCmdTarget));
    return 0;
}

void CDvRemoteViewImpl::ConfirmEnrollment()
{
    ARMSessionResource resource = {};
    // The count of 0 keeps the empty resource from being read, so the session and channel ids stay
    // as they are.
    ApeEnrollConfirm(0, ARM_SUCCESSFUL, 0, &resource);
}

int32_t CDvRemoteViewImpl::ApeDetachIndication(uint32_t hApe, int16_t reason)
{
    if (hApe != m_ArmContext.GetApeHandle())
        OXAssert("ape_handle==m_ArmContext.GetApeHandle()", "DvRemoteViewImpl.cpp", __LINE__);
    // With 0 stored, Cleanup makes no second detach, and a later ApeAttachConfirm can store its
    // new handle.
    m_ArmContext.SetApeHandle(0);
    return DetachIndication(reason);
}

int32_t CDvRemoteViewImpl::DetachIndication(int16_t reason)
{
    // The reason is widened with its sign, so -1 is traced as ffffffff.
    DvRemoteViewTrace("DetachIndication reason=%x", static_cast<unsigned>(static_cast<int>(reason)));
    // The status changes first, so the command target already finds the view unconnected.
    SetConnectionStatus(0);
    SendCommand(PD_CMD_SESSION_DETACH, 0);
    return 0;
}

int32_t CDvRemoteViewImpl::TransportStatusIndication(int16_t type, uint32_t count)
{
    // Type 1 counts bytes read and type 2 bytes written; other types are ignored. The command
    // carries no number, so its receiver has to ask for the total, which wraps past 32 bits.
    if (type == 1) {
        m_dwBytesRead += count;
        SendCommand(PD_CMD_BYTES_READ, 0);
    } else if (type == 2) {
        m_dwBytesWritten += count;
        SendCommand(PD_CMD_BYTES_WRITTEN, 0);
    }
    return 0;
}
