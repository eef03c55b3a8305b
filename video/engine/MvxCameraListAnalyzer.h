// The capture formats a camera offers, the choice among them for a required
// capture class, the format in use and whether a format needs denoising.
#pragma once

#include <cstdint>
#include <memory>

#include "video/engine/MvxEncodeController.h"

// Used only by its encode controller, under the controller's lock.
class CMvxCameraListAnalyzer
{
public:
    static CMvxCameraListAnalyzer* xCreate(IMvxEncodeControllerForEngine* pEncodeController);
    static int32_t xDestroy(CMvxCameraListAnalyzer*& pParam);

    explicit CMvxCameraListAnalyzer(IMvxEncodeControllerForEngine* pEncodeController);
    ~CMvxCameraListAnalyzer();

    CMvxCameraListAnalyzer(const CMvxCameraListAnalyzer&) = delete;
    CMvxCameraListAnalyzer& operator=(const CMvxCameraListAnalyzer&) = delete;

    // Stores a copy of the nCapNum entries; bSameCamera tells whether they
    // equal the list already stored (which is then kept).
    int32_t SetCameraList(int nCapNum, MvxCameraCapability* CapList, bool& bSameCamera);
    // The entry of CapList chosen for eType, copied to *pCap.
    int32_t SearchCameraParam(int nCapNum, MvxCameraCapability* CapList, MvxCaptureType eType,
                              MvxCameraCapability* pCap);
    // The choice from the stored list; bUpdateCapture when it differs from
    // the format in use, which it then becomes. 1 before any list is stored.
    int32_t GetCameraCaptureParam(MvxCaptureType eType, MvxCameraCapability* pCap, bool& bUpdateCapture);
    int32_t GetDenoiseType(bool& bDenoiseType, MvxCameraCapability* pCapParam);
    MvxCameraCapability GetCurrentCaptureParam();
    int32_t SetCurrentCaptureParam(MvxCameraCapability* pCapParam, int nCapNum, MvxCameraCapability* CapList);

    static constexpr int MINIMUM_FPS_NON_HD = 24;
    static constexpr int MINIMUM_FPS_HD = 15;
    static constexpr int MAXIMUM_FPS = 30;
    static constexpr int COLORSPACENUMB = 16;

private:
    bool xCheckIfSameCamera(int nCapNum, MvxCameraCapability* CapList);
    // Index of the entry nearest to (and not below) the size whose maximum
    // frame rate lies between nFpsThreshold and 30; -1 when none qualifies.
    int xFilterCaptureParamBest(int nCapNum, MvxCameraCapability* CapList, uint32_t nWidth, uint32_t nHeight,
                                int nFpsThreshold);

    static const int m_nPriorityColorSpace[COLORSPACENUMB];

    std::unique_ptr<MvxCameraCapability[]> m_pCameraCapabilityList;
    int32_t m_nCaptureNumber;
    [[maybe_unused]] IMvxEncodeControllerForEngine* m_pEncodeController; // the owner; kept, not used
    MvxCameraCapability m_sCameraCapability;
    bool m_bInitialized;
};
