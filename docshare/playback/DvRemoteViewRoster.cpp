// The live session's set-up and its users: the conference context filled,
// the live node controller made and connected, the node id, the document
// reset, the users the view holds and those the application-entity roster
// adds and removes.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/common/pdcommon/PDCrypto.h"

#include <new>

namespace {

C_IArmNodeController* MakeLiveController()
{
    return new (std::nothrow) C_IArmNodeController;
}

C_IArmNodeController* (*g_pfnMakeLiveController)() = &MakeLiveController;


} // namespace

void CDvRemoteViewImpl::SetLiveControllerMaker(C_IArmNodeController* (*pfnMake)())
{
    g_pfnMakeLiveController = pfnMake ? pfnMake : &MakeLiveController;
}

int32_t CDvRemoteViewImpl::Initialize(const wchar_t* lpszServerAddress, uint16_t hConference, uint32_t hSession,
                                      uint32_t dwNodeID, const wchar_t*, const wchar_t* lpszClientInfo)
{
    if (!lpszServerAddress)
        OXAssert("server_address", __FILE__, __LINE__);
    if (hSession == 0)
        OXAssert("session_handle", __FILE__, __LINE__);
    if (dwNodeID == 0)
        OXAssert("nodeId", __FILE__, __LINE__);
    m_ArmContext.SetServerAddress(lpszServerAddress);
    m_ArmContext.SetSessionHandle(hSession);
    m_ArmContext.SetConferenceHandle(hConference);
    m_ArmContext.SetNodeId(dwNodeID);
    m_ArmContext.SetClientInfo(lpszClientInfo);
    m_ArmContext.SetUserName(L" ");
    // The session's own conference name is not kept.
    m_ArmContext.SetConferenceName(L" ");
    // Placeholder ids, replaced by what the session gives once enrolled.
    m_ArmContext.SetConferenceId(1111111111);
    m_ArmContext.SetSessionId(2222222);
    m_ArmContext.SetSessionData(333333333);
    m_ArmContext.SetChannelId(0xFFFFFFFF);
    m_ArmContext.SetApeHandle(55555555);
    m_ArmContext.SetJavaChannelId(66666666);
    DvRemoteViewTrace("CDvRemoteView::Initialize, conference handle = %u", unsigned(hConference));
    DvRemoteViewTrace("CDvRemoteView::Initialize, session handle = %u", unsigned(hSession));
    DvRemoteViewTrace("CDvRemoteView::Initialize, node id = %u", unsigned(dwNodeID));

    std::unique_ptr<C_IArmNodeController> pArm(g_pfnMakeLiveController());
    if (!pArm)
        return 1;
    m_pOwnArm = std::move(pArm);
    m_pArmEngine = m_pOwnArm.get();
    const char* pszNodeName = m_ArmContext.GetNodeName();
    const int32_t nRet = m_pArmEngine->Connect(this, pszNodeName ? pszNodeName : "", nullptr, 0, 0);
    if (nRet == 0)
        return 0;
    if (nRet == ARM_ALREADY_CONNECTED) {
        ConnectConfirm(ARM_SUCCESSFUL, dwNodeID);
        return 0;
    }
    DvReportCommError(DV_ERR_CONNECT);
    return nRet;
}

void CDvRemoteViewImpl::SetNodeID(uint32_t dwNodeID)
{
    if (!m_pOwnArm)
        return;
    m_pOwnArm->SetNodeID(dwNodeID);
    m_ArmContext.SetNodeId(dwNodeID);
}

void CDvRemoteViewImpl::ResetDoc()
{
    if (auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc()))
        pDoc->ResetDoc();
}

int32_t CDvRemoteViewImpl::ApeRosterChanged(uint32_t, uint16_t, int16_t nAdded, int16_t nRemoved, int16_t,
                                            ARMApeRoster* pRosters)
{
    if (nAdded <= 0 && nRemoved <= 0)
        return 0;
    const uint32_t hSession = m_ArmContext.GetSessionHandle();
    auto counts = [hSession](const ARMApeRoster& roster) {
        return roster.session_handle == hSession && roster.records_number > 0 && roster.ape_records;
    };
    const int nAdd = nAdded > 0 ? nAdded : 0;
    const int nRemove = nRemoved > 0 ? nRemoved : 0;
    for (int r = 0; pRosters && r < nAdd; ++r) {
        const ARMApeRoster& roster = pRosters[r];
        if (!counts(roster))
            continue;
        const auto* aRecords = static_cast<const ARMApeRecord*>(roster.ape_records);
        for (uint16_t i = 0; i < roster.records_number; ++i) {
            const ARMApeRecord& rec = aRecords[i];
            if (!rec.ape_info) {
                OXAssert("pList->ape_records[idxUser].ape_info", __FILE__, __LINE__);
                continue;
            }
            if (rec.ape_info_length == 0) {
                OXAssert("pList->ape_records[idxUser].ape_info_length", __FILE__, __LINE__);
                continue;
            }
            // The record is read within its stated length only.
            CPDMemArchive ar(const_cast<uint8_t*>(rec.ape_info), rec.ape_info_length, 0);
            std::unique_ptr<CDvUser> pUser(new (std::nothrow) CDvUser);
            if (!pUser || !pUser->SerializeFromArchive(ar) || pUser->GetUserType() == DV_USER_ATTENDEE_ONLY ||
                FindUser(pUser->GetUserID()) >= 0)
                continue;
            AddUser(std::move(pUser));
        }
    }
    for (int r = nAdd; pRosters && r < nAdd + nRemove; ++r) {
        const ARMApeRoster& roster = pRosters[r];
        if (!counts(roster))
            continue;
        const auto* aRecords = static_cast<const ARMApeRecord*>(roster.ape_records);
        for (uint16_t i = 0; i < roster.records_number; ++i) {
            const int n = FindUser(aRecords[i].user_id);
            if (n >= 0)
                m_aUsers.erase(m_aUsers.begin() + n);
        }
    }
    RecomputeRoster();
    return 0;
}

void CDvRemoteViewImpl::RecomputeRoster()
{
    uint32_t nJava = 0;
    int bFlag = 1;
    bool bPresenterKept = false;
    m_nServerUserIndex = -1;
    for (size_t i = 0; i < m_aUsers.size(); ++i) {
        const CDvUser* pUser = m_aUsers[i].get();
        if (!pUser)
            continue;
        const uint32_t dwType = pUser->GetUserType();
        if (dwType & 1) {
            // The server node: the last one listed.
            m_nServerID = pUser->GetUserID();
            m_nServerUserIndex = static_cast<int>(i);
            continue;
        }
        if ((dwType & DV_USER_PRESENTER) && !bPresenterKept) {
            m_nPresenterID = pUser->GetUserID();
            bPresenterKept = true;
        }
        if (pUser->GetOsType() == DvOsJava) {
            ++nJava;
            if (bFlag == 1 && dwType == DV_USER_PRESENTER)
                bFlag = 0;
        }
    }
    m_nJavaUserNumber = nJava;
    m_bRosterFlag = bFlag;
}

int CDvRemoteViewImpl::GetUserCount() const
{
    return m_aUsers.empty() ? 0 : static_cast<int>(m_aUsers.size()) - 1;
}

bool CDvRemoteViewImpl::AddUser(std::unique_ptr<CDvUser> pUser)
{
    try {
        m_aUsers.push_back(std::move(pUser));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int CDvRemoteViewImpl::FindUser(uint32_t userID) const
{
    for (int i = static_cast<int>(m_aUsers.size()) - 1; i >= 0; --i) {
        if (!m_aUsers[i]) {
            OXAssert("pUser", "DvRemoteViewImpl.cpp", __LINE__);
            continue;
        }
        if (m_aUsers[i]->GetUserID() == userID)
            return i;
    }
    return -1;
}

CDvUser* CDvRemoteViewImpl::GetUserInfo(uint32_t userID) const
{
    const int n = FindUser(userID);
    return n < 0 ? nullptr : m_aUsers[n].get();
}

void CDvRemoteViewImpl::BackupCurrentUserIDList()
{
    if (!m_aSyncEndUser.empty())
        OXAssert("m_aSyncEndUser.GetCount() == 0", "DvRemoteViewImpl.cpp", __LINE__);
    std::vector<uint32_t>().swap(m_aSyncEndUser);
    const uint32_t dwSelf = m_ArmContext.GetUserId();
    for (size_t i = m_aUsers.size(); i-- > 0;) {
        const CDvUser* pUser = m_aUsers[i].get();
        if (!pUser) {
            OXAssert("pUser", "DvRemoteViewImpl.cpp", __LINE__);
            continue;
        }
        if (pUser->GetUserID() == dwSelf)
            continue;
        const uint32_t dwType = pUser->GetUserType();
        if (dwType == DV_USER_SERVER || dwType == DV_USER_ATTENDEE_ONLY)
            continue;
        try {
            m_aSyncEndUser.push_back(pUser->GetUserID());
        } catch (const std::bad_alloc&) {
            // That user is not waited for.
        }
    }
}
