// Choice of a camera capture format: the entry nearest to a capture class's
// minimum size with a usable frame rate, planar YUV preferred.
#include "video/engine/MvxCameraListAnalyzer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "video/platform/MvxTrace.h"

namespace {

bool ECFloatEqual(float a, float b)
{
    return std::fabs(a - b) < 0.001f;
}

// Minimum size and frame rate of the capture classes the analyzer serves.
struct CaptureClassNeed
{
    uint32_t width;
    uint32_t height;
    int minFps;
};

CaptureClassNeed NeedOfClass(int eType)
{
    switch (eType) {
    case Video_Capture_720P: return {1280, 720, CMvxCameraListAnalyzer::MINIMUM_FPS_HD};
    case Video_Capture_360P: return {640, 360, CMvxCameraListAnalyzer::MINIMUM_FPS_NON_HD};
    default: return {320, 180, CMvxCameraListAnalyzer::MINIMUM_FPS_NON_HD};
    }
}

} // namespace

// Planar YUV 4:2:0 first, then packed YUY2, then every RGB layout.
const int CMvxCameraListAnalyzer::m_nPriorityColorSpace[COLORSPACENUMB] = {-1, 0, 2, 1, 0, 2, 0, 0,
                                                                            0,  0, 0, 0, 0, 0, 0, 0};

CMvxCameraListAnalyzer* CMvxCameraListAnalyzer::xCreate(IMvxEncodeControllerForEngine* pEncodeController)
{
    return new (std::nothrow) CMvxCameraListAnalyzer(pEncodeController);
}

int32_t CMvxCameraListAnalyzer::xDestroy(CMvxCameraListAnalyzer*& pParam)
{
    delete pParam;
    pParam = nullptr;
    return MVX_S_OK;
}

CMvxCameraListAnalyzer::CMvxCameraListAnalyzer(IMvxEncodeControllerForEngine* pEncodeController)
    : m_nCaptureNumber(0), m_pEncodeController(pEncodeController), m_sCameraCapability(), m_bInitialized(false)
{
}

CMvxCameraListAnalyzer::~CMvxCameraListAnalyzer()
{
    m_pCameraCapabilityList.reset();
    m_bInitialized = false;
}

bool CMvxCameraListAnalyzer::xCheckIfSameCamera(int nCapNum, MvxCameraCapability* CapList)
{
    if (!m_pCameraCapabilityList || !CapList || nCapNum != m_nCaptureNumber || nCapNum <= 0)
        return false;
    return memcmp(m_pCameraCapabilityList.get(), CapList, sizeof(MvxCameraCapability) * nCapNum) == 0;
}

int32_t CMvxCameraListAnalyzer::SetCameraList(int nCapNum, MvxCameraCapability* CapList, bool& bSameCamera)
{
    MVX_ASSERTE_RETURN(nCapNum, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nCapNum>0 && CapList, MVX_E_INVALIDARG);

    bSameCamera = true;
    if (xCheckIfSameCamera(nCapNum, CapList))
        return MVX_S_OK;

    m_pCameraCapabilityList.reset(new (std::nothrow) MvxCameraCapability[nCapNum]);
    MVX_ASSERTE_RETURN(m_pCameraCapabilityList, MVX_E_INVALIDARG);
    memcpy(m_pCameraCapabilityList.get(), CapList, sizeof(MvxCameraCapability) * nCapNum);
    m_nCaptureNumber = nCapNum;
    bSameCamera = false;
    m_bInitialized = true;
    return MVX_S_OK;
}

int CMvxCameraListAnalyzer::xFilterCaptureParamBest(int nCapNum, MvxCameraCapability* CapList, uint32_t nWidth,
                                                    uint32_t nHeight, int nFpsThreshold)
{
    MVX_ASSERTE_RETURN(nCapNum, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nCapNum>0 && CapList, MVX_E_INVALIDARG);

    // Formats outside the table (including the stream types) rank below
    // every listed one rather than being looked up beyond it.
    auto priority = [](MvxVideoType type) {
        return (type >= 0 && type < COLORSPACENUMB) ? m_nPriorityColorSpace[type] : -1;
    };

    int nBest = -1;
    uint32_t nBestDistance = 0xFFFFFFFFu;
    for (int i = 0; i < nCapNum; ++i) {
        const MvxCameraCapability& cap = CapList[i];
        if (cap.width < nWidth || cap.height < nHeight)
            continue;
        if (!(static_cast<float>(nFpsThreshold) <= cap.MaxFPS && cap.MaxFPS <= static_cast<float>(MAXIMUM_FPS)))
            continue;
        const uint32_t nDistance = (cap.width - nWidth) + (cap.height - nHeight);
        if (nDistance < nBestDistance) {
            nBest = i;
            nBestDistance = nDistance;
        } else if (nDistance == nBestDistance && cap.type <= MvxABGR32Flip && nBest >= 0) {
            const MvxCameraCapability& best = CapList[nBest];
            if (priority(cap.type) > priority(best.type) || cap.MaxFPS > best.MaxFPS)
                nBest = i;
        }
    }
    return nBest;
}

int32_t CMvxCameraListAnalyzer::SearchCameraParam(int nCapNum, MvxCameraCapability* CapList, MvxCaptureType eType,
                                                  MvxCameraCapability* pCap)
{
    MVX_ASSERTE_RETURN(nCapNum, MVX_E_INVALIDARG);
    MVX_ASSERTE_RETURN(nCapNum>0 && CapList && pCap, MVX_E_INVALIDARG);

    // 90p is never asked for; it is served like 180p, the smallest class.
    int nClass = eType > Video_Capture_720P ? Video_Capture_720P : eType;
    if (nClass < Video_Capture_180P)
        nClass = Video_Capture_180P;
    int nIdx = -1;
    for (; nClass >= Video_Capture_180P && nIdx < 0; --nClass) {
        const CaptureClassNeed need = NeedOfClass(nClass);
        nIdx = xFilterCaptureParamBest(nCapNum, CapList, need.width, need.height, need.minFps);
    }
    if (nIdx < 0) {
        MVX_WARNING_TRACE("[Encode Control] CMvxCameraListAnalyzer::SearchCameraParam, wrong capture type, eType = "
                          << static_cast<int>(eType));
        nIdx = 0;
    }
    MVX_INFO_TRACE("[Encode Control] CMvxCameraListAnalyzer::SearchCameraParam, idx = " << nIdx);
    *pCap = CapList[nIdx];
    return MVX_S_OK;
}

int32_t CMvxCameraListAnalyzer::GetCameraCaptureParam(MvxCaptureType eType, MvxCameraCapability* pCap,
                                                      bool& bUpdateCapture)
{
    if (!m_bInitialized) {
        MVX_WARNING_TRACE("[Encode Control] CMvxCameraListAnalyzer::GetCameraCaptureParam()"
                          << " m_bInitialized = " << static_cast<int>(m_bInitialized));
        return MVX_S_FALSE;
    }
    if (m_nCaptureNumber <= 0 || !m_pCameraCapabilityList || !pCap) {
        MVX_WARNING_TRACE("[Encode Control] CMvxCameraListAnalyzer::xGetCameraCaptureParam()"
                          << ", m_nCaptureNumber = " << m_nCaptureNumber << ", m_pCameraCapabilityList = "
                          << static_cast<const void*>(m_pCameraCapabilityList.get())
                          << ", pCap = " << static_cast<const void*>(pCap));
        return MVX_S_FALSE;
    }

    SearchCameraParam(m_nCaptureNumber, m_pCameraCapabilityList.get(), eType, pCap);
    const MvxCameraCapability& cur = m_sCameraCapability;
    bUpdateCapture = pCap->width != cur.width || pCap->height != cur.height || pCap->type != cur.type ||
                     !ECFloatEqual(pCap->MinFPS, cur.MinFPS) || !ECFloatEqual(pCap->MaxFPS, cur.MaxFPS);
    if (bUpdateCapture) {
        m_sCameraCapability = *pCap;
        MVX_INFO_TRACE("[Encode Control] CMvxCameraListAnalyzer::xGetCameraCaptureParam()"
                       << ", bUpdateCapture = " << static_cast<int>(bUpdateCapture)
                       << ", capture width = " << pCap->width << ", capture height = " << pCap->height
                       << ", capture fps = " << pCap->MaxFPS << ", type = " << static_cast<int>(pCap->type));
    }
    return MVX_S_OK;
}

int32_t CMvxCameraListAnalyzer::GetDenoiseType(bool& bDenoiseType, MvxCameraCapability* pCapParam)
{
    MVX_ASSERTE_RETURN(pCapParam, MVX_E_INVALIDARG);
    bDenoiseType = pCapParam->width >= 1280 && pCapParam->height >= 720;
    return MVX_S_OK;
}

MvxCameraCapability CMvxCameraListAnalyzer::GetCurrentCaptureParam()
{
    return m_sCameraCapability;
}

int32_t CMvxCameraListAnalyzer::SetCurrentCaptureParam(MvxCameraCapability* pCapParam, int nCapNum,
                                                       MvxCameraCapability* CapList)
{
    bool bSameCamera = false;
    SetCameraList(nCapNum, CapList, bSameCamera);
    if (pCapParam)
        m_sCameraCapability = *pCapParam;
    return MVX_S_OK;
}
