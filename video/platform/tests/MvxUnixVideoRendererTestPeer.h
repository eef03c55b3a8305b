// Test access to the renderer's clock hook and what it holds.
#pragma once

#include "video/platform/MvxUnixVideoRenderer.h"

// Static forwarders that pass the renderer pointer on without a null check. The render lock comes
// back as a reference and is not taken here; the caller holds it through a guard.
struct CMvxUnixVideoRendererTestPeer
{
    static void SetClock(CMvxUnixVideoRenderer* r, MvxRenderClock pfnClock) { r->SetClock(pfnClock); }
    static bool IsRendering(CMvxUnixVideoRenderer* r) { return r->IsRendering(); }
    static uint32_t GetRenderType(CMvxUnixVideoRenderer* r) { return r->GetRenderType(); }
    static CMvxUnixRenderView* GetRenderView(CMvxUnixVideoRenderer* r) { return r->GetRenderView(); }
    static CMvxMutex& GetRenderLock(CMvxUnixVideoRenderer* r) { return r->GetRenderLock(); }
};
