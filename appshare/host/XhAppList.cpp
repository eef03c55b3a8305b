// The presenting session's list of shareable applications: the enumeration
// of the top-level windows with its filters, the refresh that follows
// windows coming and going, sharing and unsharing an application, the X
// client ids, and the ticks of the two list timers.
#include "appshare/host/XhAppList.h"

#include "appshare/host/XhHostSession.h"
#include "appshare/common/AsTrace.h"
#include "appshare/common/XAsSession.h"
#include "appshare/common/XvLists.h"
#include "base/OXTrace.h"
#include "common/LittleEndian.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <cstring>
#include <memory>

namespace appshare {

namespace {

constexpr char kAppListUnit[] = "XhAppList.cpp";
// Slots of the table EnumApplicationToList marks by client id. The widest mask set in
// SetLinuxClientIDMask has 8 bits, so the ids it yields end at 255, well within the table.
constexpr int kClientTableSize = 1024;
// Names of desktop panels and of the module's own windows.
const char* const kFilteredNames[] = {"gmc",        "panel",           "KDE Desktop",        "kicker", "Bottom Panel",
                                      "Top Panel", "Application View", "Application Control", "Torva Chat"};

// The enumeration hands its callback one untyped pointer, so the list to fill and the session
// whose filters apply travel together. It lives on the stack of UpdateApplicationList for the
// length of the call.
struct tagXhEnumAppListParam {
    CXhAppList* pAppList;
    CXHostSession* pSession;
};

int EnumCallback(Display* display, Window window, void* lpData, int* xConnection)
{
    auto* param = static_cast<tagXhEnumAppListParam*>(lpData);
    return param->pSession->EnumApplicationToList(display, window, param->pAppList, xConnection);
}

}  // namespace

// Counts first, because the number stands ahead of the entries. An entry takes 10 bytes plus its
// name, so one shared application named "xterm" gives 4 + 10 + 5 = 19 bytes, and a list with
// nothing shared gives the 4-byte zero alone.
std::vector<uint8_t> XhSharedApplicationsRecord(const CXhAppList& list)
{
    std::vector<uint8_t> out;
    uint32_t n = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        n += list[i].share ? 1 : 0;
    LeAppend32(out, n);
    for (int i = 0; i < list.GetCount(); ++i) {
        const tagXhAppListStruct& app = list[i];
        if (!app.share)
            continue;
        // The length is bounded by the array, so the read stays inside name even if it had no
        // terminator.
        const size_t len = strnlen(app.name, sizeof app.name);
        LeAppend32(out, uint32_t(app.winApp));
        LeAppend32(out, uint32_t(app.winClient));
        LeAppend16(out, uint16_t(len));
        out.insert(out.end(), app.name, app.name + len);
    }
    return out;
}

// A desktop session counts as one shared item whatever the list says, and a type that is neither
// desktop nor application counts as 0. Sharing spreads over all listed frames of an X client while
// bit 0 marks the picked frame. After picking one of a client's two frames, the count is 2 with
// picked false and 1 with picked true.
int CXHostSession::CountShared(bool picked)
{
    const int type = GetSessionType();
    if (XhIsDesktopSessionType(type))
        return 1;
    if (!XhIsApplicationSessionType(type))
        return 0;
    int n = 0;
    for (int i = 0; i < m_appList.GetCount(); ++i)
        n += m_appList[i].share && (!picked || (m_appList[i].flag & 1)) ? 1 : 0;
    return n;
}

int CXHostSession::IsApplicationSharing()
{
    return CountShared(false) > 0 ? 1 : 0;
}

int CXHostSession::GetSharingApplicationNumber()
{
    return CountShared(false);
}

int CXHostSession::GetSharingWindowNumber()
{
    return CountShared(true);
}

// Derives how an X resource id splits into client id and resource number: the client bits sit
// directly below bit 29. Version 4 gives offset 21, id mask 0x100000 and mask bits 0x1FE00000;
// version 3 gives offset 22, 0x200000 and 0x1FC00000. Another version leaves the engine's masks as
// they were.
void CXHostSession::SetLinuxClientIDMask()
{
    int bits = 0;
    if (m_nXServerVersion == 3) {
        bits = 7;
    } else if (m_nXServerVersion == 4) {
        bits = 8;
    } else {
        XTorvaSessionTrace("We don't support this XFree86 version: %d now", m_nXServerVersion);
        return;
    }
    const int offset = 29 - bits;
    const uint32_t idMask = 1u << (offset - 1);
    const uint32_t maskBits = ((1u << bits) - 1) << offset;
    if (m_pXhAsce)
        m_pXhAsce->SetClientIDMask(offset, idMask, maskBits);
}

// Two windows with the same result were created over the same X connection, which is what the list
// matches and shares by. With the version 4 mask, window 0x02600007 gives 0x02600000 >> 21 = 19.
// Without an engine the result is 0 for any window, so the callers that act on ids check m_pXhAsce
// first.
uint32_t CXHostSession::XR_CLIENT_ID(Window window)
{
    if (!m_pXhAsce)
        return 0;
    return (uint32_t(window) & m_pXhAsce->GetClientMaskBits()) >> m_pXhAsce->GetClientMaskOffset();
}

// Finds the client id of the window this module is embedded in, which EnumApplicationToList then
// leaves out in a support meeting. The GTK widget must already have its X window; otherwise the id
// keeps its earlier value. The masks must be set before this runs, as XR_CLIENT_ID depends on
// them.
void CXHostSession::SetApplicationWindowClientID()
{
    if (!GetParent() || !m_pDisplay)
        return;
    GtkWidget* parent = static_cast<GtkWidget*>(GetParent());
    if (!GTK_IS_WIDGET(parent) || !gtk_widget_get_window(parent))
        return;
    const Window window = GDK_WINDOW_XID(gtk_widget_get_window(parent));
    const Window client = XhClientWindow(m_pDisplay, window);
    if (client)
        m_nAppWinClientID = int(XR_CLIENT_ID(client));
    XTorvaSessionTrace("m_nAppWinClientID is %d", m_nAppWinClientID);
}

// Runs once per frame window and adds at most one entry, after the client window, the name, the
// owner and the window state have passed their tests. The result is 0 whether or not the frame was
// added, so the list itself is the only sign of success.
int CXHostSession::EnumApplicationToList(Display* display, Window winFrame, CXhAppList* pList, int* xConnection)
{
    // The frame usually belongs to the window manager's connection, not to the application's. That
    // is why two client ids are kept: wmClientID from the frame and clientID from the window
    // inside it.
    const uint32_t frameClient = XR_CLIENT_ID(winFrame);
    if (xConnection && frameClient < uint32_t(kClientTableSize))
        xConnection[frameClient] = 1;
    const Window client = XhClientWindow(display, winFrame);
    if (!client)
        return 0;
    const uint32_t clientID = XR_CLIENT_ID(client);
    if (GetMeetingType() == kXmSupportMeetingType && int(clientID) == m_nAppWinClientID)
        return 0;
    tagXhAppListStruct rec;
    char* fetched = nullptr;
    bool filtered = false;
    // XFetchName serves names stored as plain STRING. For other encodings the text property is
    // converted to the locale's encoding below. A window without a usable name is not listed.
    if (XFetchName(display, client, &fetched) && fetched) {
        for (const char* name : kFilteredNames)
            filtered = filtered || std::strcmp(fetched, name) == 0;
        std::snprintf(rec.name, sizeof rec.name, "%s", fetched);
        XFree(fetched);
    } else {
        XTextProperty prop{};
        if (!XGetWMName(display, client, &prop) || !prop.value)
            return 0;
        char** list = nullptr;
        int count = 0;
        // A positive result is the number of characters that could not be converted and still
        // comes with a list, so just the negative codes count as failure.
        const bool named = XmbTextPropertyToTextList(display, &prop, &list, &count) >= Success && list && count > 0 &&
                           list[0];
        if (named)
            std::snprintf(rec.name, sizeof rec.name, "%s", list[0]);
        if (list)
            XFreeStringList(list);
        XFree(prop.value);
        if (!named)
            return 0;
    }
    if (filtered)
        return 0;
    rec.share = 0;
    rec.flag = 0;
    rec.winApp = winFrame;
    rec.winClient = client;
    rec.winIcon = 0;
    rec.wmClientID = frameClient;
    rec.clientID = clientID;
    if (int(rec.clientID) == m_nWSMClientID)
        return 0;
    // With True the atom is looked up but not created. None means no client has ever used WM_STATE
    // on this display, so no window can carry it.
    const Atom wmState = XInternAtom(display, "WM_STATE", True);
    if (wmState == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit unit, the state itself; the icon window behind it stays unread. Xlib
    // hands such items back as longs, so on the little-endian target data[0] is the state's low
    // byte: 0 withdrawn, 1 normal, 3 iconic.
    const int rc = XGetWindowProperty(display, client, wmState, 0, 1, False, wmState, &type, &format, &items, &after,
                                      &data);
    // Normal or iconic, not withdrawn.
    const bool listed = rc == Success && type == wmState && items == 1 && data && data[0] != 0;
    if (data)
        XFree(data);
    if (listed)
        pList->Add(rec);
    return 0;
}

// Enumerates the windows into a fresh list, carries the sharing state over from the old one, stops
// sharing clients that are gone, then replaces the old list and tells the listeners. Entries are
// matched by client id, so an application stays shared while its windows come and go. Returns 1
// when the list counts as changed.
int CXHostSession::UpdateApplicationList()
{
    if (!m_pXhAsce)
        return 0;
    CXhAppList fresh;
    std::vector<int> clients(kClientTableSize, 0);
    tagXhEnumAppListParam param{&fresh, this};
    XhEnumFrameWindows(m_pDisplay, EnumCallback, &param, clients.data());

    bool changed = fresh.GetCount() != m_appList.GetCount();
    // Goes from the end so that RemoveAt does not shift entries still to be visited. The entry is
    // copied because it may be removed below. What is left in m_appList afterwards are the entries
    // whose client has no listed window any more.
    for (int i = m_appList.GetCount() - 1; i >= 0; --i) {
        const tagXhAppListStruct cur = m_appList[i];
        bool matched = false;
        for (int j = 0; j < fresh.GetCount(); ++j) {
            tagXhAppListStruct& rec = fresh[j];
            if (rec.clientID != cur.clientID)
                continue;
            matched = true;
            rec.share = cur.share;
            // The same frame keeps its picked bit. Another frame of the same client inherits the
            // sharing but starts with the bit clear, and is announced to the engine because its
            // window id is new to this entry.
            if (rec.winApp == cur.winApp) {
                if (std::strcmp(rec.name, cur.name) != 0)
                    changed = true;
                rec.flag = cur.flag;
            } else {
                if (std::strstr(rec.name, "StarOffice") && std::strcmp(rec.name, cur.name) == 0)
                    changed = true;
                if (rec.share)
                    m_pXhAsce->ShareConnection(rec.clientID, uint32_t(rec.winApp), uint32_t(rec.winIcon));
            }
        }
        if (matched)
            m_appList.RemoveAt(i);
    }
    // Windows that vanished at the last refresh and came back with the same
    // client window are shared again.
    for (int s = 0; s < m_stuboldList.GetCount(); ++s) {
        const tagXhAppListStruct& stash = m_stuboldList[s];
        for (int j = 0; j < fresh.GetCount(); ++j) {
            tagXhAppListStruct& rec = fresh[j];
            if (!rec.share && stash.share && rec.winClient == stash.winClient) {
                rec.share = stash.share;
                m_pXhAsce->ShareConnection(rec.clientID, uint32_t(rec.winApp), uint32_t(rec.winIcon));
                m_pXhAsce->RequestRefreshScreen(100);
            }
        }
    }
    // The stash is refilled after it has been compared, and so lasts for one refresh. A window
    // missing at refresh 5 and back at 6 is shared again; one that returns at 7 is not.
    m_stuboldList.RemoveAll();
    for (int i = 0; i < m_appList.GetCount(); ++i)
        m_stuboldList.Add(m_appList[i]);

    bool unshared = false;
    if (m_appList.GetCount())
        changed = true;
    while (m_appList.GetCount()) {
        const tagXhAppListStruct gone = m_appList[0];
        // Drops the other entries of the same client first, so that a client with three lost
        // windows is unshared once. Index 0 is spared here and removed at the end of the round,
        // which also ends the outer loop.
        for (int i = m_appList.GetCount() - 1; i > 0; --i)
            if (m_appList[i].clientID == gone.clientID)
                m_appList.RemoveAt(i);
        XTorvaSessionTrace("X.Host Application has exited remove it fromapp list frame=%x, client=%x, clientID=%x, "
                           "name=%s",
                           unsigned(gone.winApp), unsigned(gone.winClient), gone.clientID, gone.name);
        if (gone.share) {
            m_pXhAsce->UnshareConnection(gone.clientID);
            unshared = true;
        }
        m_appList.RemoveAt(0);
    }
    m_appList.RemoveAll();
    for (int j = 0; j < fresh.GetCount(); ++j)
        m_appList.Add(fresh[j]);

    if (changed) {
        OX_ASSERT(kAppListUnit, m_pSessionWin);
        if (m_pSessionWin)
            m_pSessionWin->UpdateApplicationList(&m_appList);
    }
    if (GetMeetingType() == 6) {
        // The count can change without a change in the list, for instance when the presenter
        // shares an application already listed, so it is compared with the last one reported.
        const int count = GetSharingApplicationNumber();
        if (changed || count != m_nOldSharingCount) {
            UpdateSharingApplicationMenu(m_appList);
            m_nOldSharingCount = count;
        }
    }
    // Must follow the rebuilding of m_appList, which IsApplicationSharing counts. Once the last
    // shared application is gone there is nothing left to control.
    if (GetMeetingType() != kXmSupportMeetingType && unshared &&
        GetSessionType() == XmApplicationSharingSession && !IsApplicationSharing())
        m_pXhAsce->UnshareControl();
    if (changed) {
        if (m_pScreenDumper)
            m_pScreenDumper->OnIdle(&m_appList, m_annowin);
        else
            brovia_restart = 1;
    }
    return changed ? 1 : 0;
}

// Takes a frame window from the list and shares its whole X client, since the engine shares by
// connection. Returns -1 without an engine or when the frame is not listed. The overload taking
// uint32_t is the remote request with its own gate, so the argument's type decides which one runs.
int CXHostSession::ShareConnection(Window win)
{
    if (!m_pXhAsce)
        return -1;
    uint32_t clientID = 0;
    bool found = false;
    for (int i = 0; i < m_appList.GetCount(); ++i) {
        tagXhAppListStruct& rec = m_appList[i];
        if (rec.winApp != win)
            continue;
        found = true;
        clientID = rec.clientID;
        // A client already shared needs no new announcement; the second loop still sets the picked
        // bit on this frame.
        if (rec.share)
            break;
        XTorvaSessionTrace("X.Host Session ShareConnection - frame=%x, client=%x, clientID=%x, name=%s",
                           unsigned(rec.winApp), unsigned(rec.winClient), rec.clientID, rec.name);
        m_pXhAsce->UpdateWMClientID(rec.wmClientID);
        m_pXhAsce->ShareConnection(rec.clientID, uint32_t(rec.winApp), uint32_t(rec.winIcon));
        m_pXhAsce->UpdateShareApplicationInfo(rec.clientID, rec.name);
    }
    // Brings all frames of the client to the same share state. Picking A of frames A and B leaves
    // both with share 1, A alone with bit 0, and B reported to the session window, which did not
    // ask for it.
    if (found) {
        for (int i = 0; i < m_appList.GetCount(); ++i) {
            tagXhAppListStruct& rec = m_appList[i];
            if (rec.clientID != clientID)
                continue;
            if (!rec.share) {
                rec.share = 1;
                m_pXhAsce->ShareConnection(rec.clientID, uint32_t(rec.winApp), uint32_t(rec.winIcon));
            }
            if (rec.winApp == win)
                rec.flag |= 1;
            else if (m_pSessionWin)
                m_pSessionWin->OnApplicationShared(rec.winApp);
        }
    }
    // Done at the first successful share, while m_nIsEvenShared is still 0, so the attendees start
    // with a cursor at the presenter's current pointer position.
    if (!m_nIsEvenShared && found) {
        m_pXhAsce->ShareDummyMouseCursor();
        m_pXhAsce->ShareDummyMouseMove(m_nLocalPointerPosX, m_nLocalPointerPosY);
        m_nIsEvenShared = 1;
    }
    if (m_pScreenDumper)
        m_pScreenDumper->OnIdle(&m_appList, m_annowin);
    else
        brovia_restart = 1;
    if (!found) {
        if (m_pSessionWin)
            m_pSessionWin->UpdateApplicationList(&m_appList);
        return -1;
    }
    m_pXhAsce->RequestRefreshScreen(100);
    return 0;
}

// The first frame with this client id stands for the application; the Window overload spreads the
// sharing to the others. An id not in the list is ignored.
void CXHostSession::ShareConnection(uint32_t clientID)
{
    // Only the attendee in control picks what else is shared.
    if (!m_dwRemoteCtrlUserId) {
        XTorvaSessionTrace("X.Host Session ShareConnection - clientID=%x asked without remote control", clientID);
        return;
    }
    for (int i = 0; i < m_appList.GetCount(); ++i)
        if (m_appList[i].clientID == clientID) {
            ShareConnection(m_appList[i].winApp);
            return;
        }
}

void CXHostSession::UnshareConnection(uint32_t clientID)
{
    if (!m_dwRemoteCtrlUserId) {
        XTorvaSessionTrace("X.Host Session UnshareConnection - clientID=%x asked without remote control", clientID);
        return;
    }
    for (int i = 0; i < m_appList.GetCount(); ++i)
        if (m_appList[i].clientID == clientID) {
            UnshareConnection(m_appList[i].winApp);
            return;
        }
}

// The counterpart of ShareConnection: one message to the engine for the client, then share and the
// picked bit are cleared on all its frames and each is reported to the session window.
void CXHostSession::UnshareConnection(Window win)
{
    if (!m_pXhAsce)
        return;
    for (int i = 0; i < m_appList.GetCount(); ++i) {
        const tagXhAppListStruct rec = m_appList[i];
        if (rec.winApp != win)
            continue;
        XTorvaSessionTrace("X.Host Session UnshareConnection - frame=%x, client=%x, clientID=%x, name=%s",
                           unsigned(rec.winApp), unsigned(rec.winClient), rec.clientID, rec.name);
        m_pXhAsce->UnshareConnection(rec.clientID);
        for (int j = 0; j < m_appList.GetCount(); ++j) {
            tagXhAppListStruct& other = m_appList[j];
            if (other.clientID != rec.clientID)
                continue;
            other.share = 0;
            other.flag &= ~1u;
            if (m_pSessionWin)
                m_pSessionWin->OnApplicationUnshared(other.winApp);
        }
    }
    // The list is up to date here, so this tells whether anything is still shared. If not, control
    // is taken back outside support meetings and the attendees' picture is cleared; otherwise a
    // refresh redraws what the removed windows covered.
    if (!IsApplicationSharing()) {
        if (GetMeetingType() != kXmSupportMeetingType && GetSessionType() == XmApplicationSharingSession)
            m_pXhAsce->UnshareControl();
        m_pXhAsce->ClearDesktop();
    } else {
        m_pXhAsce->RequestRefreshScreen(100);
    }
    if (m_pScreenDumper)
        m_pScreenDumper->OnIdle(&m_appList, m_annowin);
    else
        brovia_restart = 1;
}

// Sends all listed applications, not just the shared ones, with share as a field, so the attendees
// can choose from them.
int CXHostSession::UpdateLocalApplicationToRemote()
{
    if (!m_pXhAsce)
        return 0;
    CXTsApplicationList list;
    for (int i = 0; i < m_appList.GetCount(); ++i)
        list.Add(uint32_t(m_appList[i].winApp), uint32_t(m_appList[i].share), m_appList[i].name);
    m_pXhAsce->UpdateLocalAppListToRemote(&list);
    return 0;
}

void CXHostSession::UpdateSharingApplicationMenu(const CXhAppList& list)
{
    RefreshSharingApplication(XhSharedApplicationsRecord(list));
}

void CXHostSession::RefreshSharingApplication(const std::vector<uint8_t>& record)
{
    // The record goes as a handle of its bytes, released once the event has
    // been handled.
    const uint32_t handle =
        TRVHandleRegister(kXmParamBytesKind, std::make_shared<const std::vector<uint8_t>>(record));
    SendEvent(XmeSharedApplications, int32_t(handle));
    TRVHandleRelease(handle);
}

// Refreshes the list before asking the browser window to close. The deleted mark is set only when
// a close event was really sent, not when there is no window or display.
void CXHostSession::CloseBroviaWindow()
{
    if (GetSessionType() != XmApplicationSharingBroviaSession)
        return;
    UpdateApplicationList();
    if (!m_wWebBrowseWindow || !m_pDisplay)
        return;
    XTorvaSessionTrace("CloseBroviaWindow - window=%x", unsigned(m_wWebBrowseWindow));
    XhSendCloseWindowEvent(m_pDisplay, m_wWebBrowseWindow);
    m_bBroviaWinDeleted = 1;
}

void CXHostSession::AppListTick()
{
    if (m_pScreenDumper)
        m_pScreenDumper->ResetApplicationScreen();
    if (!IsCompatibleXServerVersion())
        return;
    // Counts 0, 1, 2, so the list is refreshed at every third tick, while the screen reset above
    // runs at each one.
    if (m_applist_loop == 2) {
        UpdateApplicationList();
        m_applist_loop = 0;
    } else {
        ++m_applist_loop;
    }
    if (GetMeetingType() != kXmSupportMeetingType)
        return;
    // In a support meeting, windows chosen beforehand by id or by part of their title are shared
    // as soon as they appear. This runs at every tick, so a matching window that was unshared is
    // shared again.
    for (int i = 0; i < m_appList.GetCount(); ++i) {
        const tagXhAppListStruct rec = m_appList[i];
        const bool byId = CoWinId && (rec.winClient == CoWinId || rec.winApp == CoWinId);
        const bool byTitle = CoWinTitle && std::strstr(rec.name, CoWinTitle.get());
        if (!byId && !byTitle)
            continue;
        ShareConnection(rec.winApp);
        if (m_pSessionWin)
            m_pSessionWin->OnApplicationShared(rec.winApp);
    }
}

void CXHostSession::BrowserWindowTick()
{
    if (!IsCompatibleXServerVersion())
        return;
    UpdateApplicationList();
    // Relies on the refresh just above: with the browser gone from the list, no picked window is
    // left. The window id is zeroed before the close event goes, so later ticks do not send it
    // again.
    if (m_wWebBrowseWindow && GetSharingWindowNumber() == 0) {
        XTorvaSessionTrace("Brovia browser window has been closed, quit session");
        m_wWebBrowseWindow = 0;
        if (m_pSessionWin && m_pDisplay)
            XhSendCloseWindowEvent(m_pDisplay, m_pSessionWin->GetFrameWindow());
    }
}

}  // namespace appshare
