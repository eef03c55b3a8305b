// Entry points of rvnpse.so, the playback session engine module.
#include <cstdint>
#include <new>

#include "player/engine/rvn_pse_ctrl.h"

#define RVN_PSE_EXPORT extern "C" __attribute__((visibility("default")))

RVN_PSE_EXPORT void RVNSetClock(IRVNClock* pClock)
{
    RVNPseSetClock(pClock);
}

RVN_PSE_EXPORT void* RVNNewInstance(uintptr_t, uintptr_t runMode)
{
    if (CRVNPSECtrl* pCtrl = RVNPseGetCtrl())
        return static_cast<IRVNPlayPSECtl*>(pCtrl);
    CRVNPSECtrl* pCtrl = new (std::nothrow) CRVNPSECtrl;
    if (!pCtrl)
        return nullptr;
    if (!pCtrl->Initialize(uint32_t(runMode))) {
        delete pCtrl;
        return nullptr;
    }
    RVNPseSetCtrl(pCtrl);
    return static_cast<IRVNPlayPSECtl*>(pCtrl);
}

RVN_PSE_EXPORT void RVNDeleteInstance(void* handle)
{
    // Another handle leaves the controller alone: forgetting it would leave
    // its tick running on an object nobody can delete.
    CRVNPSECtrl* pCtrl = RVNPseGetCtrl();
    if (!handle || !pCtrl || handle != static_cast<IRVNPlayPSECtl*>(pCtrl))
        return;
    RVNPseSetCtrl(nullptr);
    delete pCtrl;
}

RVN_PSE_EXPORT uint32_t RVNSetPSEInterface(void* handle, IRVNPlayPSESink* pSink, IRVNPlayPSECtl** ppPlayCtl,
                                           IRVNCCPSECtl** ppCCCtl)
{
    CRVNPSECtrl* pCtrl = RVNPseGetCtrl();
    if (!handle || !pSink || !pCtrl || handle != static_cast<IRVNPlayPSECtl*>(pCtrl))
        return 1;
    pCtrl->SetPlayPSESink(pSink);
    if (!ppPlayCtl || !ppCCCtl)
        return 1;
    *ppPlayCtl = pCtrl;
    *ppCCCtl = pCtrl;
    return 0;
}
