// The entry points of librvnaud: one control object for the process, shared
// by the VoIP and the telephone component and counted by their instances.
#include "player/audio/AudioCtrl.h"

// C linkage keeps the names plain for lookup by name, and default visibility exports them even
// when the library is built with hidden symbols.
#define RVNAUD_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

CAudioCtrl* g_pAudioCtrl = nullptr;
int g_nAudioCtrlUsers = 0;
// Read only when the control object is created, so a change made later waits for the next object.
CAudioCtrlEnv g_env;

}  // namespace

// Null puts the default environment back.
void RVNAudSetEnv(const CAudioCtrlEnv* pEnv)
{
    g_env = pEnv ? *pEnv : CAudioCtrlEnv();
}

CAudioCtrl* RVNAudInstance()
{
    return g_pAudioCtrl;
}

// Only the call that creates the object uses wParam; later calls just add a user. After a failed
// allocation the count stays 0, so the next call tries again.
RVNAUD_ENTRY void* RVNNewInstance(uintptr_t wParam, uintptr_t /*lParam*/)
{
    OX_TRACE(0, "[2010-12-24]RVNNewInstance enter");
    if (g_nAudioCtrlUsers == 0 || !g_pAudioCtrl) {
        g_pAudioCtrl = new (std::nothrow) CAudioCtrl(reinterpret_cast<void*>(wParam), g_env);
        g_nAudioCtrlUsers = g_pAudioCtrl ? 1 : 0;
    } else {
        ++g_nAudioCtrlUsers;
    }
    OX_TRACE(0, "RVNNewInstance leave");
    // The cast to the interface comes before the turn into void*, as a base class can lie at
    // another address than the object. Callers must cast back to this same interface.
    return g_pAudioCtrl ? static_cast<IRVNPlayCCCtl*>(g_pAudioCtrl) : nullptr;
}

RVNAUD_ENTRY void RVNDeleteInstance(void* /*hInstance*/)
{
    OX_TRACE(0, "RVNDeleteInstance enter");
    if (g_nAudioCtrlUsers <= 0)
        return;
    // With two users the first call leaves the object alive and the second deletes it. Clearing
    // the pointer makes the other entry points do nothing afterwards.
    if (--g_nAudioCtrlUsers == 0) {
        delete g_pAudioCtrl;
        g_pAudioCtrl = nullptr;
        OX_TRACE(0, "RVNDeleteInstance leave");
    }
}

// Returns 0 whether or not the object exists. Without it the output pointers are left as they
// were, so callers should set them to null beforehand.
RVNAUD_ENTRY uint32_t RVNInitCCInterface(uint32_t /*dwSessionID*/, void* /*hInstance*/, IRVNCCPSECtl* pCCPSECtl,
                                         IRVNPlayCCSink* pPlayCCSink, IRVNCCPSESink** ppCCPSESink,
                                         IRVNPlayCCCtl** ppPlayCCCtl)
{
    OX_TRACE(0, "RVNInitCCInterface enter");
    if (g_pAudioCtrl) {
        g_pAudioCtrl->SetSink(pCCPSECtl, pPlayCCSink);
        if (ppCCPSESink)
            *ppCCPSESink = g_pAudioCtrl;
        if (ppPlayCCCtl)
            *ppPlayCCCtl = g_pAudioCtrl;
    }
    OX_TRACE(0, "RVNInitCCInterface leave");
    return 0;
}

RVNAUD_ENTRY void RVNOnCommand(void* /*hInstance*/, uint32_t nCmd, uintptr_t lParam, uintptr_t /*lpBackData*/)
{
    // The parameter is cut to 32 bits, so a pointer cannot be passed through it on a 64-bit
    // platform.
    if (g_pAudioCtrl)
        g_pAudioCtrl->HandlePlayCmd(nCmd, static_cast<uint32_t>(lParam));
}

RVNAUD_ENTRY void RVNOnSetContainer(void* /*hInstance*/, OnCCNotifyContainer pfNotify, void* pData)
{
    if (g_pAudioCtrl)
        g_pAudioCtrl->SetCallbackHandler(pfNotify, pData);
}
