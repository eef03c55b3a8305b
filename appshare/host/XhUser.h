// The presenter side's record of each attendee of a share (control,
// annotation, requests, key-frame wishes), the list that owns them, and
// the keeper of the X screen-saver settings while the presenter shares.
#pragma once

#include "docshare/gdi/x11/XTimerBase.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

namespace appshare {

class CXhUser {
public:
    // An id of 0 or a null name is reported and kept.
    CXhUser(uint32_t id, const char* lpName);
    CXhUser(const CXhUser&) = delete;
    CXhUser& operator=(const CXhUser&) = delete;

    uint32_t GetId() const { return m_id; }
    const char* GetName() const { return m_lpName.get(); }
    void SetRemoteCtrl(int b) { m_bCtrl = b; }
    int GetRemoteCtrl() const { return m_bCtrl; }
    void SetRemoteRequest(int b) { m_bRequest = b; }
    int GetRemoteRequest() const { return m_bRequest; }
    void SetAnnoRemoteCtrl(int b) { m_bAnnoCtrl = b; }
    int GetAnnoRemoteCtrl() const { return m_bAnnoCtrl; }
    void SetAnnoRemoteRequest(int b) { m_bAnnoRequest = b; }
    int GetAnnoRemoteRequest() const { return m_bAnnoRequest; }
    void SetGenerateKeyFrame(int b) { m_bKeyFrame = b; }
    int GetGenerateKeyFrame() const { return m_bKeyFrame; }
    void SetRemoteCtrlPrivilege(int b) { m_bRCtrlPrivilege = b; }
    int GetRemoteCtrlPrivilege() const { return m_bRCtrlPrivilege; }

private:
    uint32_t m_id;
    // An own copy of the name; null when none was given.
    std::unique_ptr<char[]> m_lpName;
    int m_bCtrl = 0;
    int m_bRequest = 0;
    int m_bAnnoCtrl = 0;
    int m_bAnnoRequest = 0;
    int m_bKeyFrame = 0;
    int m_bRCtrlPrivilege = 0;
};

// Users in the order they were created; the list owns them.
class CXhUserMgr {
public:
    // The existing user of this id (its name kept), else a new one appended.
    CXhUser* CreateUser(uint32_t id, const char* lpName);
    // The first user of this id from the front; null when none.
    CXhUser* GetUser(uint32_t id) const;
    CXhUser* GetUserAt(int index) const;
    int GetUserNumber() const { return m_UserList.GetCount(); }
    void DeleteUserAt(int index);
    // Deletes the last user of this id (searching from the back).
    void DeleteUser(uint32_t id);
    void DisableAllUsersRemoteCtrl();
    void SetUserRemoteCtrl(uint32_t id, int bCtrl);
    // Users waiting for a key frame.
    int GetReqKeyFrameUserNumber() const;

    CXhUserMgr() = default;
    CXhUserMgr(const CXhUserMgr&) = delete;
    CXhUserMgr& operator=(const CXhUserMgr&) = delete;
    // Deletes every user, from the last to the first.
    ~CXhUserMgr();

private:
    // CXhUser records, owned.
    CXhPtrList m_UserList;
};

// Keeps the screen saver off while the presenter shares and brings its
// settings back afterwards; the destructor restores nothing by itself.
class CScreenSaverManager {
public:
    void Disable(Display* dpy);
    // With a display: the saved settings, or before any save the start
    // values (timeout 0, interval 0, default blanking and exposures).
    void Restore(Display* dpy);
    void SaveSettings(Display* dpy);
    void RestoreSettings(Display* dpy);

private:
    int m_nTimeout = 0;
    int m_nInterval = 0;
    int m_nPreferBlanking = 2;
    int m_nAllowExposures = 2;
};

}  // namespace appshare
