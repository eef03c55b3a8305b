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

CXAsSession::CXAsSession(void* wiParent, int nType, int meetingType, const XAsSessionContext* pContext)
    : m_sessionType(nType), m_wiParent(wiParent), m_meetingType(meetingType), m_pContext(pContext)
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
    const XmEventHandler pfnHandler = GetConfMgrEventHandler();
    if (pfnHandler) {
        XTorvaSessionTrace("SendModuleEvent - type=0x%x, srcInst=%x, destInst=%x", unsigned(pEvt->type),
                           pEvt->srcInstance, pEvt->destInstance);
        return pfnHandler(pEvt);
    }
    XTorvaSessionTrace("CXAsSession::SendModuleEvent - Invalid dispatcher");
    OX_ASSERT(kUnit, pfnHandler);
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

void CXAsSession::SetAESKey(unsigned char* key)
{
    if (m_pCipher)
        m_pCipher->SetKey(key);
}

void CXAsSession::SetAESIVKey(unsigned char* key)
{
    if (m_pCipher)
        m_pCipher->SetIv(key);
}

void CXAsSession::SetAESFlag(int flag)
{
    if (m_pCipher)
        m_pCipher->SetFlag(flag);
}

int CXAsSession::GetAESFlag()
{
    return m_pCipher ? m_pCipher->GetFlag() : 0;
}

void CXAsSession::OpenEncryptLib()
{
    if (m_pCipher)
        m_pCipher->Open();
}

int CXAsSession::EncryptAesData(unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen)
{
    return m_pCipher ? m_pCipher->Encrypt(in, inLen, out, outLen) : 0;
}

int CXAsSession::DecryptAesData(unsigned char* in, unsigned long inLen, unsigned char*& out, unsigned long& outLen)
{
    return m_pCipher ? m_pCipher->Decrypt(in, inLen, out, outLen) : 0;
}

CXAsSession* XAsSessionFromHandle(uint32_t dwHandle)
{
    std::shared_ptr<const void> p = TRVHandleLookup(dwHandle, kSessionHandleKind);
    // Registered from a non-const session; the table stores it as const.
    return const_cast<CXAsSession*>(static_cast<const CXAsSession*>(p.get()));
}

}  // namespace appshare
