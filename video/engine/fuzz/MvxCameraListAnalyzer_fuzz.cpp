// Camera capability lists with hostile counts, sizes, pixel formats and frame
// rates, through the analyzer and through the controller's two capability
// operations. Input: count, camera performance, capture class, then 20-byte
// entries (format, width, height, minimum and maximum frame rate).
#include <vector>

#include "video/engine/MvxEncodeControllerImp.h"
#include "video/platform/fuzz/MvxFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMvxFuzzInput in(data, size);
    const int32_t nCount = in.I32();
    const auto perf = static_cast<MvxCameraPerformanceType>(in.U32());
    const auto eType = static_cast<MvxCaptureType>(in.I32());
    std::vector<MvxCameraCapability> list;
    while (in.Left() >= 20) {
        MvxCameraCapability cap;
        cap.type = static_cast<MvxVideoType>(in.I32());
        cap.width = in.U32();
        cap.height = in.U32();
        cap.MinFPS = in.F32();
        cap.MaxFPS = in.F32();
        list.push_back(cap);
    }
    // A positive count never claims more entries than the list really holds;
    // zero and negative counts go through as given.
    const int nCapNum = nCount > 0 ? static_cast<int>(std::min<size_t>(nCount, list.size())) : nCount;
    MvxCameraCapability* pList = list.empty() ? nullptr : list.data();

    CMvxCameraListAnalyzer analyzer(nullptr);
    MvxCameraCapability chosen = {};
    bool bFlag = false;
    analyzer.SearchCameraParam(nCapNum, pList, eType, &chosen);
    analyzer.SetCameraList(nCapNum, pList, bFlag);
    analyzer.SetCameraList(nCapNum, pList, bFlag);
    analyzer.GetCameraCaptureParam(eType, &chosen, bFlag);
    analyzer.GetDenoiseType(bFlag, &chosen);

    auto* c = static_cast<CMvxEncodeController*>(CreateEncodeController(EncodeController_V20));
    if (!c)
        return 0;
    c->SetCaptureCameraCapability(nCapNum, pList, perf);
    c->GetCaptureCapability(nCapNum, pList, perf, &chosen);
    TUpLinkNetStat stat = {};
    stat.dwEvaluateBandwidth = 4000000;
    c->UpdateUpLinkStat(&stat, 0);
    CMvxEncodeParam param;
    c->GetEncodeConfiguration(&param);
    c->Release();
    return 0;
}
