// The player's entry points of the sharing module: one instance is one
// recorded view session joined with the recorded-sharing playback; the
// handle is the instance's address, opaque to the framework.
#pragma once

#include "appshare/viewer/RgbDump.h"
#include "appshare/viewer/XmAsApi.h"
#include "player/framework/rvn_pfw_interface.h"

#include <cstdint>

// The host's clock, before the first instance: on a stepped clock the
// module's shared timer and the times it reads go by it.
XAS_EXPORT void RVNSetClock(IRVNClock* pClock);
// wParam the X display (only traced), lParam the parent widget; null when
// no session can be made.
XAS_EXPORT void* RVNNewInstance(uintptr_t wParam, uintptr_t lParam);
XAS_EXPORT void RVNOnSetContainer(void* hModuleHandle, appshare::RgbNotifyProc pCCNotifyContainer, void* data);
XAS_EXPORT void RVNOnCommand(void* hModuleHandle, uint32_t nCmd, uintptr_t lParam, uintptr_t lpBackData);
// 0, or -1 when the handle is null or the playback cannot start.
XAS_EXPORT uint32_t RVNInitCCInterface(uint32_t sessionID, void* hModule, IRVNCCPSECtl* pCCPSECtl,
                                       IRVNPlayCCSink* pPlayCCSink, IRVNCCPSESink** ppCCPSESink,
                                       IRVNPlayCCCtl** ppPlayCCCtl);
// The session goes first; the module's engines and modules go with the
// last instance.
XAS_EXPORT void RVNDeleteInstance(void* hModuleHandle);

namespace appshare {
// Instances alive in the process.
int RVNInstanceCount();
}  // namespace appshare
