// The entry points of librvnvid, the video panel module: one panel per
// instance, drawn in the window the framework gives it.
#include <new>

#include "programs/rvnvid/RvnVidPanel.h"
#include "video/platform/MvxTrace.h"

#define RVNVID_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

CRvnVidPanel* Panel(void* hInstance)
{
    return static_cast<CRvnVidPanel*>(hInstance);
}

}  // namespace

// wParam: the panel canvas's X display (the renderer opens its own
// connection); lParam: the X window id of the canvas.
RVNVID_ENTRY void* RVNNewInstance(uintptr_t /*wParam*/, uintptr_t lParam)
{
    auto* panel = new (std::nothrow) CRvnVidPanel(static_cast<unsigned long>(lParam));
    if (panel && !panel->IsReady()) {
        delete panel;
        return nullptr;
    }
    return panel;
}

RVNVID_ENTRY void RVNDeleteInstance(void* hInstance)
{
    delete Panel(hInstance);
}

RVNVID_ENTRY uint32_t RVNInitCCInterface(uint32_t dwSessionID, void* hInstance, IRVNCCPSECtl* pCCPSECtl,
                                         IRVNPlayCCSink* pPlayCCSink, IRVNCCPSESink** ppCCPSESink,
                                         IRVNPlayCCCtl** ppPlayCCCtl)
{
    CRvnVidPanel* panel = Panel(hInstance);
    MVX_INFO_TRACE("RVNInitCCInterface session=" << dwSessionID);
    if (!panel)
        return 1;
    panel->SetSink(pCCPSECtl, pPlayCCSink);
    if (ppCCPSESink)
        *ppCCPSESink = panel;
    if (ppPlayCCCtl)
        *ppPlayCCCtl = panel;
    return 0;
}

RVNVID_ENTRY void RVNOnCommand(void* hInstance, uint32_t nCmd, uintptr_t lParam, uintptr_t wParam)
{
    if (CRvnVidPanel* panel = Panel(hInstance))
        panel->OnCommand(nCmd, lParam, wParam);
}

RVNVID_ENTRY void RVNOnSetContainer(void* hInstance, OnCCNotifyContainer pfNotify, void* pData)
{
    if (CRvnVidPanel* panel = Panel(hInstance))
        panel->SetContainer(pfNotify, pData);
}
