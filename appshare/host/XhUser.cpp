// Attendee records, their list and the screen-saver keeper.
#include "appshare/host/XhUser.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"

namespace appshare {

namespace {
constexpr const char* kUnit = "xhuser";
}

CXhUser::CXhUser(uint32_t id, const char* lpName) : m_id(id), m_name(lpName ? lpName : ""), m_bHasName(lpName)
{
    OX_ASSERT(kUnit, id != 0);
    OX_ASSERT(kUnit, lpName);
}

CXhUser* CXhUserMgr::CreateUser(uint32_t id, const char* lpName)
{
    if (CXhUser* user = GetUser(id))
        return user;
    m_UserList.push_back(std::make_unique<CXhUser>(id, lpName));
    return m_UserList.back().get();
}

CXhUser* CXhUserMgr::GetUser(uint32_t id) const
{
    for (const auto& user : m_UserList)
        if (user->GetId() == id)
            return user.get();
    return nullptr;
}

CXhUser* CXhUserMgr::GetUserAt(int index) const
{
    if (index < 0 || index >= GetUserNumber())
        return nullptr;
    return m_UserList[size_t(index)].get();
}

void CXhUserMgr::DeleteUserAt(int index)
{
    if (index < 0 || index >= GetUserNumber())
        return;
    m_UserList.erase(m_UserList.begin() + index);
}

void CXhUserMgr::DeleteUser(uint32_t id)
{
    for (int i = GetUserNumber() - 1; i >= 0; --i) {
        if (m_UserList[size_t(i)]->GetId() == id) {
            DeleteUserAt(i);
            return;
        }
    }
}

void CXhUserMgr::DisableAllUsersRemoteCtrl()
{
    for (const auto& user : m_UserList)
        user->SetRemoteCtrl(0);
}

void CXhUserMgr::SetUserRemoteCtrl(uint32_t id, int bCtrl)
{
    if (CXhUser* user = GetUser(id))
        user->SetRemoteCtrl(bCtrl);
}

int CXhUserMgr::GetReqKeyFrameUserNumber() const
{
    int n = 0;
    for (const auto& user : m_UserList)
        n += user->GetGenerateKeyFrame() ? 1 : 0;
    return n;
}

void CScreenSaverManager::Disable(Display* dpy)
{
    XTorvaSessionTrace("Disable screen saver");
    if (!dpy)
        return;
    SaveSettings(dpy);
    XSetScreenSaver(dpy, 0, m_nInterval, m_nPreferBlanking, m_nAllowExposures);
}

void CScreenSaverManager::Restore(Display* dpy)
{
    XTorvaSessionTrace("Restore screen saver");
    if (dpy)
        RestoreSettings(dpy);
}

void CScreenSaverManager::SaveSettings(Display* dpy)
{
    XGetScreenSaver(dpy, &m_nTimeout, &m_nInterval, &m_nPreferBlanking, &m_nAllowExposures);
    XTorvaSessionTrace("Get screen saver settings - timeout=%d, interval=%d, prefer_blanking=%d, allow_exposure=%d",
                       m_nTimeout, m_nInterval, m_nPreferBlanking, m_nAllowExposures);
}

void CScreenSaverManager::RestoreSettings(Display* dpy)
{
    XSetScreenSaver(dpy, m_nTimeout, m_nInterval, m_nPreferBlanking, m_nAllowExposures);
    XTorvaSessionTrace("Set screen saver settings - timeout=%d, interval=%d, prefer_blanking=%d, allow_exposure=%d",
                       m_nTimeout, m_nInterval, m_nPreferBlanking, m_nAllowExposures);
}

}  // namespace appshare
