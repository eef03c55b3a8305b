/*
 * Gives a player framework its recorded view sessions as handles kept in one process-wide list. A
 * call that takes a handle looks it up there with Find first, so a null or unlisted one does
 * nothing or gets an error value back. RVNNewInstance brings the sharing module up when the list
 * is empty, lists the session and enrols it; RVNInitCCInterface then ties it to the playback.
 * RVNDeleteInstance takes it off the list, destroys it and shuts the module down once none is
 * left.
 */
#include "appshare/viewer/XmAsRvnApi.h"

#include "appshare/common/AsTrace.h"
#include "appshare/viewer/XViewSession.h"

#include <algorithm>
#include <new>
#include <vector>

namespace appshare {

namespace {

constexpr int kRecordedMeetingType = 1;

// The live instances: a handle the framework hands back is used only when
// it is one of them.
std::vector<CXRVNViewSession*>& Instances()
{
    static std::vector<CXRVNViewSession*> list;
    return list;
}

// Compares addresses only and never reads through the handle, so a null handle or one already
// taken off the list yields null.
CXRVNViewSession* Find(void* handle)
{
    std::vector<CXRVNViewSession*>& list = Instances();
    auto it = std::find(list.begin(), list.end(), static_cast<CXRVNViewSession*>(handle));
    return it == list.end() ? nullptr : *it;
}

}  // namespace

int RVNInstanceCount()
{
    return int(Instances().size());
}

}  // namespace appshare

using namespace appshare;

namespace {

// The X base's tick source takes no context: the module's clock it is.
uint32_t ClockTick()
{
    return XAsModuleContext().pClock->GetTickCount();
}

}  // namespace

void RVNSetClock(IRVNClock* pClock)
{
    // Off a stepped clock the module keeps its own timeout and tick.
    IRVNClock* pStepped = pClock && pClock->IsStepped() ? pClock : nullptr;
    // ClockTick calls through this pointer without a check, so it becomes the tick source only
    // together with a non-null stepped clock. A null or unstepped clock clears both.
    XAsModuleContext().pClock = pStepped;
    XAsSetTickSource(pStepped ? &ClockTick : nullptr);
}

void* RVNNewInstance(uintptr_t wParam, uintptr_t lParam)
{
    XTorvaSessionTrace("RVNNewInstance wiParent=%lx dpy=%lx", static_cast<unsigned long>(lParam),
                       static_cast<unsigned long>(wParam));
    // The engines and outside modules are shared by every instance.
    if (Instances().empty())
        XAsInitModule(nullptr);
    // The parent is the vertical box the view is placed in; without one
    // the session keeps its window in a top-level of its own, never shown.
    void* parent = reinterpret_cast<void*>(lParam);
    CXRVNViewSession* session =
        new (std::nothrow) CXRVNViewSession(parent, XmASOfflineViewSession, kRecordedMeetingType);
    if (!session) {
        XTorvaSessionTrace("\nRVN Enroll Oxas client failed");
        // With no instance listed, the module was brought up just above for this session alone, so
        // it is taken down again; with others alive it stays.
        if (Instances().empty())
            XAsCleanupModule();
        return nullptr;
    }
    session->SetSessionContext(&XAsModuleContext());
    // Listed before enrolment, because the failure path below goes through RVNDeleteInstance,
    // which ignores a handle it cannot find: the session would leak and the module stay up.
    Instances().push_back(session);
    session->SetPresenter(0);
    session->SetNetscapeDisplay(nullptr);
    // Local arrays, since XAsEnrollSession takes non-const char pointers, to which a string
    // literal does not convert.
    char server[] = "127.0.0.1";
    char node[] = "Torva RVN AS Player";
    if (XAsEnrollSession(session, server, node, 1, 1, 1) != 0) {
        XTorvaSessionTrace("\nRVN Enroll Oxas client failed");
        RVNDeleteInstance(session);
        return nullptr;
    }
    XTorvaSessionTrace("RVNNewInstance End");
    return static_cast<void*>(session);
}

void RVNOnSetContainer(void* hModuleHandle, RgbNotifyProc pCCNotifyContainer, void* data)
{
    XTorvaSessionTrace("RVNOnSetContainer - hModuleHandle=%p pCCNotifyContainer=%p data=%p ", hModuleHandle,
                       reinterpret_cast<void*>(pCCNotifyContainer), data);
    if (CXRVNViewSession* session = Find(hModuleHandle))
        session->SetPFWHandler(pCCNotifyContainer, data);
    XTorvaSessionTrace("RVNOnSetContainer End");
}

void RVNOnCommand(void* hModuleHandle, uint32_t nCmd, uintptr_t lParam, uintptr_t lpBackData)
{
    if (CXRVNViewSession* session = Find(hModuleHandle))
        session->HandlePFWCmd(int(nCmd), long(lParam), unsigned(lpBackData));
}

uint32_t RVNInitCCInterface(uint32_t sessionID, void* hModule, IRVNCCPSECtl* pCCPSECtl, IRVNPlayCCSink* pPlayCCSink,
                            IRVNCCPSESink** ppCCPSESink, IRVNPlayCCCtl** ppPlayCCCtl)
{
    XTorvaSessionTrace("RVNInitCCInterface - sessionID=%x hModule=%p pCCPSECtl=%p pPlayCCSink=%p ppCCPSESink=%p "
                       "ppPlayCCCtl=%p",
                       sessionID, hModule, static_cast<void*>(pCCPSECtl), static_cast<void*>(pPlayCCSink),
                       static_cast<void*>(ppCCPSESink), static_cast<void*>(ppPlayCCCtl));
    CXRVNViewSession* session = Find(hModule);
    if (!session)
        return uint32_t(-1);
    // The session's true becomes 0; false becomes 0xFFFFFFFF, the same value as for an unknown
    // handle.
    return session->Initialize(sessionID, pCCPSECtl, pPlayCCSink, ppCCPSESink, ppPlayCCCtl) ? 0 : uint32_t(-1);
}

void RVNDeleteInstance(void* hModuleHandle)
{
    XTorvaSessionTrace("RVNDeleteInstance - instance=%p", hModuleHandle);
    CXRVNViewSession* session = Find(hModuleHandle);
    if (!session) {
        XTorvaSessionTrace("RVNDeleteInstance - invalid session object");
        return;
    }
    std::vector<CXRVNViewSession*>& list = Instances();
    // Taken off before the delete, so a lookup made while the destructor runs no longer finds the
    // session. The inner find cannot miss, as Find has just succeeded on the same list.
    list.erase(std::find(list.begin(), list.end(), session));
    XTorvaSessionTrace("RVNDeleteInstance - Session type=%d", session->GetSessionType());
    delete session;
    XTorvaSessionTrace("RVNDeleteInstance - finished");
    // The list is a reference to the static one, so this sees the state after the erase.
    if (list.empty()) {
        XAsCleanupModule();
        XTorvaSessionTrace("RVNDeleteInstance - XAsCleanupModule end");
    }
}
