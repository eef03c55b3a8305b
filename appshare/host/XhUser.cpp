// Attendee records, their list and the screen-saver keeper.
#include "appshare/host/XhUser.h"

#include "appshare/common/AsTrace.h"
#include "base/OXTrace.h"

#include <cstring>
#include <new>

namespace appshare {

namespace {
constexpr const char* kUnit = "xhuser";
}

CXhUser::CXhUser(uint32_t id, const char* lpName) : m_id(id)
{
    OX_ASSERT(kUnit, id != 0);
    OX_ASSERT(kUnit, lpName);
    if (!lpName)
        return;
    const size_t n = std::strlen(lpName);
    m_lpName.reset(new (std::nothrow) char[n + 1]);
    if (m_lpName)
        std::memcpy(m_lpName.get(), lpName, n + 1);
}

CXhUserMgr::~CXhUserMgr()
{
    for (int i = m_UserList.GetCount() - 1; i >= 0; --i)
        delete static_cast<CXhUser*>(m_UserList[i]);
    m_UserList.RemoveAll();
}

CXhUser* CXhUserMgr::CreateUser(uint32_t id, const char* lpName)
{
    if (CXhUser* user = GetUser(id))
        return user;
    std::unique_ptr<CXhUser> user(new (std::nothrow) CXhUser(id, lpName));
    if (!user || !m_UserList.Add(user.get()))
        return nullptr;
    return user.release();
}

CXhUser* CXhUserMgr::GetUser(uint32_t id) const
{
    for (int i = 0; i < m_UserList.GetCount(); ++i) {
        CXhUser* user = static_cast<CXhUser*>(m_UserList[i]);
        if (user->GetId() == id)
            return user;
    }
    return nullptr;
}

CXhUser* CXhUserMgr::GetUserAt(int index) const
{
    if (index < 0 || index >= GetUserNumber())
        return nullptr;
    return static_cast<CXhUser*>(m_UserList[index]);
}

void CXhUserMgr::DeleteUserAt(int index)
{
    if (index < 0 || index >= GetUserNumber())
        return;
    delete static_cast<CXhUser*>(m_UserList[index]);
    m_UserList.RemoveAt(index);
}

void CXhUserMgr::DeleteUser(uint32_t id)
{
    for (int i = GetUserNumber() - 1; i >= 0; --i) {
        if (GetUserAt(i)->GetId() == id) {
            DeleteUserAt(i);
            return;
        }
    }
}

void CXhUserMgr::DisableAllUsersRemoteCtrl()
{
    for (int i = 0; i < GetUserNumber(); ++i)
        GetUserAt(i)->SetRemoteCtrl(0);
}

void CXhUserMgr::SetUserRemoteCtrl(uint32_t id, int bCtrl)
{
    if (CXhUser* user = GetUser(id))
        user->SetRemoteCtrl(bCtrl);
}

int CXhUserMgr::GetReqKeyFrameUserNumber() const
{
    int n = 0;
    for (int i = 0; i < GetUserNumber(); ++i)
        n += GetUserAt(i)->GetGenerateKeyFrame() ? 1 : 0;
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
