// Fuzz target of the engine's readers of a module's data request and of a
// provider delivery: the first byte picks a saved or online recording, the
// rest is what a module answers a data window with, then a delivery.
#include <cstddef>
#include <cstdint>

#include "player/engine/rvn_pse_app.h"
#include "player/engine/rvn_pse_ctrl.h"

namespace {

struct FuzzEngine {
    CRVNPSECtrl ctrl;
    FuzzEngine() { ctrl.Initialize(0); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzEngine* engine = new FuzzEngine;
    CRVNPSEApp* app = engine->ctrl.GetApp();
    if (!app || size < 1)
        return 0;
    static tagPSESESSIONINFO* registered = nullptr;
    if (!registered) {
        tagCCPSESinks none[] = {{6, nullptr}, {20, nullptr}};
        engine->ctrl.SetCCPSESink(2, none);
        registered = engine->ctrl.GetSessionInfo(6);
    }
    tagRVNPSESessionInfo info{};
    char addr[] = "fuzz";
    info.pszAddr = addr;
    app->JoinRVNProvider(info, data[0] & 1);
    app->StopTimer();
    CRVNPSEReqMgr* req = app->GetPSEReqMgr();
    const uint32_t id = req->GetNewRequestId();
    const uint32_t session = data[0] & 2 ? 6 : 20;
    req->AddNewRequestInfo(id, session, 0, 1000);
    app->OnDataRequest(id, session, 0, 1000, RVN_CC_REQUEST_PSE_RAW_DATA, uint32_t(size - 1), data + 1);
    app->GetPSESCCMgr()->OnReceiveRVNData(uint32_t(size - 1), data + 1);
    for (uint32_t d = 1; d < 300 && !req->IsDownloadNotify(); ++d)
        req->OnDwonloadNotify(d);
    req->ClearReqInfoMap();
    return 0;
}
