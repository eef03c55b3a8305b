// The sharing session base.
#include "appshare/common/XAsSession.h"

#include "appshare/common/AsTrace.h"
#include "platform/trvbase/TRVHandleTable.h"

#include <gdk/gdkx.h>

#include <memory>

namespace appshare {

namespace {

constexpr char kUnit[] = "XAsSession.cpp";
// Handle-table kind of a sharing session ("XAsS").
constexpr uint32_t kSessionHandleKind = 0x58417353;

}  // namespace

XmEventHandler CXAsSession::s_pEventDispatcher = nullptr;

CXAsSession::CXAsSession(void* wiParent, int nType, int meetingType)
    : m_sessionType(nType), m_wiParent(wiParent), m_meetingType(meetingType)
{
    OX_ASSERT(kUnit, wiParent);
    // The table refers to the session without owning it; the destructor
    // releases the handle before the session goes.
    m_dwHandle = TRVHandleRegister(kSessionHandleKind, std::shared_ptr<const void>(this, [](const void*) {}));
}

CXAsSession::~CXAsSession()
{
    TRVHandleRelease(m_dwHandle);
}

int CXAsSession::IsOnCallSession()
{
    return m_sessionType == XmOCApplicationViewingSession || m_sessionType == XmOCApplicationSharingSession ||
           m_sessionType == XmOCDesktopSharingSession || m_sessionType == XmOCDesktopViewingSession;
}

int CXAsSession::IsRemoteAccessSession()
{
    return m_sessionType >= XmRAApplicationViewingSession && m_sessionType <= XmRADesktopSharingSession;
}

Display* CXAsSession::GetXDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    m_Display = display ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
    return m_Display;
}

XmResult CXAsSession::SendModuleEvent(XmEvent* pEvt)
{
    if (!pEvt)
        return 0;
    if (s_pEventDispatcher) {
        XTorvaSessionTrace("SendModuleEvent - type=0x%x, srcInst=%x, destInst=%x", unsigned(pEvt->type),
                           pEvt->srcInstance, pEvt->destInstance);
        return s_pEventDispatcher(pEvt);
    }
    XTorvaSessionTrace("CXAsSession::SendModuleEvent - Invalid dispatcher");
    OX_ASSERT(kUnit, s_pEventDispatcher);
    return 0;
}

void CXAsSession::FillModuleEvent(XmEvent& evt, XmEventType type, XmParam param) const
{
    evt.source = XmAppSharing;
    evt.srcInstance = m_dwHandle;
    evt.destination = XmConfMgr;
    evt.destInstance = 0;
    evt.type = type;
    evt.param = param;
}

void CXAsSession::GetColorIndexFromConf(int* pIndex)
{
    if (!pIndex)
        return;
    // The conference writes the index into the slot the handle names.
    auto slot = std::make_shared<int32_t>(*pIndex);
    const uint32_t handle = TRVHandleRegister(kXmParamIntKind, slot);
    XmEvent evt;
    FillModuleEvent(evt, XmeGetColorIndex, XmParam(handle));
    SendModuleEvent(&evt);
    TRVHandleRelease(handle);
    *pIndex = *slot;
}

CXAsSession* XAsSessionFromHandle(uint32_t dwHandle)
{
    std::shared_ptr<const void> p = TRVHandleLookup(dwHandle, kSessionHandleKind);
    // Registered from a non-const session; the table stores it as const.
    return const_cast<CXAsSession*>(static_cast<const CXAsSession*>(p.get()));
}

}  // namespace appshare
