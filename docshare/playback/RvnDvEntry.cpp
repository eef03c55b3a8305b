// The module's entry points over the viewer application and the
// recorded-data player.
#include "docshare/playback/RvnDvEntry.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/x11/XTimerBase.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/playback/PDRvnApp.h"
#include "docshare/playback/RDOutput.h"
#include "docshare/render/PDPptTransition.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvWbView.h"

#include <algorithm>
#include <new>
#include <vector>

static_assert(RVNDV_CMD_TICK == DV_MODULE_CMD_TICK && RVNDV_CMD_EXPOSE == DV_MODULE_CMD_EXPOSE &&
                  RVNDV_CMD_ORIGIN == DV_MODULE_CMD_VIEW_ORIGIN && RVNDV_CMD_OUTPUT_SIZE == DV_MODULE_CMD_OUTPUT_SIZE,
              "the entry's commands are the viewer's");
static_assert(uint32_t(RVNDV_CMD_FRAME_DUE) == uint32_t(RVN_CC_CMD_FRAME_DUE),
              "the framework's command of a picture due");

namespace {

// The single recorded-data player of the process.
CPDRvnApp* g_pRvnPlyer = nullptr;
// The module's living instances, oldest first: each one's viewer, output
// window and container. The newest is the one the module's globals serve;
// when it goes, the newest of those left takes them back.
struct Instance {
    CDvApp* pApp;
    Window win;
    PFN_RVNDV_NOTIFY pfNotify;
    void* pContainer;
};
std::vector<Instance> g_instances;

std::vector<Instance>::iterator FindInstance(void* handle)
{
    return std::find_if(g_instances.begin(), g_instances.end(),
                        [&](const Instance& i) { return i.pApp == static_cast<CDvApp*>(handle); });
}
// Whether a living viewer other than pApp plays through the player.
bool HeldByAnotherViewer(CPDRvnApp* pPlayer, const CDvApp* pApp)
{
    return std::any_of(g_instances.begin(), g_instances.end(), [&](const Instance& i) {
        return i.pApp != pApp && dynamic_cast<CPDRvnApp*>(i.pApp->GetPlaySink()) == pPlayer;
    });
}

// The host's clock; null: the wall clock.
IRVNClock* g_pClock = nullptr;
// The constant pacing of frames off a stepped clock.
constexpr uint32_t kFramePacing = 200;

uint32_t ClockTick()
{
    return g_pClock->GetTickCount();
}

void ClockTimeOfDay(struct timeval* pNow)
{
    const uint32_t ms = g_pClock->GetTickCount();
    pNow->tv_sec = time_t(ms / 1000);
    pNow->tv_usec = suseconds_t(ms % 1000) * 1000;
}

void ClockWait(uint32_t ms)
{
    g_pClock->Wait(ms);
}

// The viewer's work that a tick's records asked for (a page to paint), in
// that tick: the picture of the instant (the screen, playing) shows it.
void ViewerWork()
{
    CXPDTimer::RunWork();
}

void ReplayAnimation()
{
    DvReplayAnimation(DvGetApp());
}

CDvWbView* PageView(void* handle)
{
    auto* pApp = static_cast<CDvApp*>(handle);
    return pApp ? dynamic_cast<CDvWbView*>(pApp->GetWbView()) : nullptr;
}

// What each frame says of the page the current application shows.
void FramePage(tagRDFramePage& page)
{
    CDvWbView* pView = PageView(DvGetApp());
    if (!pView)
        return;
    page.title = pView->GetViewPageTitle();
    page.bSvsPage = pView->GetSvsFlag();
    page.bSvsScreen = pView->IsSvsScreen();
}

}  // namespace

void RVNSetClock(IRVNClock* pClock)
{
    g_pClock = pClock;
    const bool bStepped = pClock && pClock->IsStepped();
    PDSetTickCountSource(bStepped ? &ClockTick : nullptr);
    PDSetTimeOfDaySource(bStepped ? &ClockTimeOfDay : nullptr);
    XAsSetTickSource(bStepped ? &ClockTick : nullptr);
    PDSetTransitionWait(bStepped ? &ClockWait : nullptr);
    PDSetFramePacing(bStepped ? 0 : kFramePacing);
    RDHoldFrames(bStepped);
    // The viewer's work put off (a page's paint, the remote view's queue of
    // what the page's data brought) is done at the tick that asked for it,
    // playing too: a person sees a page as its record comes, not a paint
    // delay and an idle period later (the first page of a share was white
    // for most of a second, the page after a jump came 0.4 s late).
    CXPDTimer::SetWorkAtOnce(true);
    PDSetAfterTick(&ViewerWork);
    PDSetClockRebased(&ReplayAnimation);
}

void* RVNNewInstance(Display* display, Window window)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "RVNNewInstance begin");
    XvInitialize(display, window);
    // What the viewer draws into the window leaves as the container's frames.
    XSetFrameOutput(window, RDFrameSink());
    g_pfFramePage = &FramePage;
    auto* pApp = new (std::nothrow) CDvApp(0);
    if (!pApp)
        return nullptr;
    try {
        g_instances.push_back({pApp, window, nullptr, nullptr});
    } catch (const std::bad_alloc&) {
        delete pApp;
        return nullptr;
    }
    DvSetApp(pApp);
    pApp->Initialize();
    // A player left by an earlier instance is forgotten, not deleted: that
    // instance's viewer, while it lives, talks to it; it goes with it.
    g_pRvnPlyer = nullptr;
    g_pfCCNotify = nullptr;
    g_container = nullptr;
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "RVNNewInstance end");
    return pApp;
}

void RVNOnSetContainer(void* handle, PFN_RVNDV_NOTIFY callback, void* container)
{
    g_pfCCNotify = callback;
    g_container = container;
    const auto it = FindInstance(handle);
    if (it != g_instances.end()) {
        it->pfNotify = callback;
        it->pContainer = container;
    }
    CPDMemArchive ar;
    ar << uint32_t(100);
    notify_ui_change(XUI_NOTICE_TICK, int(ar.GetArchiveSize()), ar.GetBuffer());
}

int32_t RVNInitCCInterface(uint32_t sessionId, void* handle, IRVNCCPSECtl* engineCtl, IRVNPlayCCSink* frameworkSink,
                           IRVNCCPSESink** sinkOut, IRVNPlayCCCtl** ctlOut)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "RVNInitCCInterface start");
    if (handle) {
        auto* pApp = static_cast<CDvApp*>(handle);
        // Each viewer has a player of its own: one bound again keeps its
        // player; the module's player, when another viewer holds it (both
        // made before either was bound), is not taken from that viewer.
        CPDRvnApp* pPlayer = dynamic_cast<CPDRvnApp*>(pApp->GetPlaySink());
        if (!pPlayer && g_pRvnPlyer && !HeldByAnotherViewer(g_pRvnPlyer, pApp))
            pPlayer = g_pRvnPlyer;
        if (!pPlayer) {
            pPlayer = new (std::nothrow) CPDRvnApp(g_pClock);
            if (!pPlayer)
                return 1;
        }
        g_pRvnPlyer = pPlayer;
        g_pRvnPlyer->Initialize(sessionId, engineCtl, frameworkSink, sinkOut, ctlOut);
        pApp->RVN2_Initialize(g_pRvnPlyer);
        // The viewer started without its drawing library (missing beside the
        // module, or refused): it draws on in core fonts and without pictures.
        if (!pApp->GetPangoText())
            g_pRvnPlyer->OnDrawingLibraryMissing(PDGdipLibName());
    }
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "RVNInitCCInterface End");
    return 0;
}

void RVNOnCommand(void* handle, uint32_t command, uintptr_t param, uint32_t param2)
{
    if (command == RVNDV_CMD_FRAME_DUE) {
        DvAnimateForPicture(static_cast<CDvApp*>(handle));
        RDSendHeldFrame();
        return;
    }
    // The viewer's module commands: its tick, its expose with the expose
    // timer's second repaint, the view origin and the checked output size.
    DvOnModuleCommand(static_cast<CDvApp*>(handle), command, param, param2);
}

void RVNDeleteInstance(void* handle)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "RVNDeleteInstance begin");
    g_pfCCNotify = nullptr;
    g_container = nullptr;
    // The instance's own player (the module's, or one a later instance
    // forgot) goes after its viewer, which talks to it to the end; another
    // live instance's player stays.
    CPDRvnApp* pPlayer = g_pRvnPlyer;
    const auto it = FindInstance(handle);
    // The newest instance serves the module's globals (an unknown handle is
    // taken for it, as before the list).
    const bool bCurrent = it == g_instances.end() || it + 1 == g_instances.end();
    if (it != g_instances.end())
        g_instances.erase(it);
    if (auto* pApp = static_cast<CDvApp*>(handle)) {
        pPlayer = dynamic_cast<CPDRvnApp*>(pApp->GetPlaySink());
        // The viewer's clean-up shuts its part of the drawing layer down,
        // as the module's application, which it is until it has gone.
        DvSetApp(pApp);
        delete pApp;
        DvSetApp(nullptr);
    }
    delete pPlayer;
    if (pPlayer == g_pRvnPlyer)
        g_pRvnPlyer = nullptr;
    // The frame buffer of the output window goes with the window's viewer.
    if (bCurrent) {
        XFreeFrameBuffer();
        XSetFrameOutput(0, nullptr);
    }
    // An instance that lives on keeps drawing: the newest of them is the
    // module's application again, with its container and its window.
    if (!g_instances.empty()) {
        const Instance& live = g_instances.back();
        DvSetApp(live.pApp);
        g_pfCCNotify = live.pfNotify;
        g_container = live.pContainer;
        if (bCurrent) {
            stru_XvAsce.winOutput = live.win;
            XSetFrameOutput(live.win, RDFrameSink());
        }
    }
    // The run's folder of temporary files stays until the module goes: an
    // instance that lives on keeps its documents' and cache's files in it.
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "RVNDeleteInstance end");
}

void send_data_request(short, int, uint8_t*) {}
void send_data_request_ex(int, int, short, int, uint8_t*) {}
void cache_set_request(uint32_t, int, uint8_t*) {}
void cache_set_request_ex(uint32_t, uint32_t, int, uint8_t*) {}
void cache_retrive_request(uint32_t) {}
void cache_retrive_first_request(uint32_t) {}
void cache_retrive_cancel_request(uint32_t) {}
void cache_retrive_cancel_all_request(uint32_t) {}
void cache_clear_request(uint32_t) {}
void cache_clear_all_request(uint32_t) {}
void requestAllocateHandle() {}
