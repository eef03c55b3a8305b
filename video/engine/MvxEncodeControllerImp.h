// The encode controller of a real-time source channel: keeps what bears on
// the encoding (subscriptions, quality, performance, camera, bandwidth, FEC,
// pass rates) and moves a mode and level through the encode-parameter
// generator's table of encoder settings.
#pragma once

#include <cstdint>
#include <memory>

#include "video/engine/MvxCameraListAnalyzer.h"
#include "video/engine/MvxEncodeController.h"
#include "video/engine/MvxFilterStat.h"
#include "video/platform/MvxMutex.h"
#include "video/platform/MvxTickClock.h"

class CMvxEncodeController : public CKbUnknown, public IMvxEncodeController, public IMvxEncodeControllerForEngine
{
public:
    CMvxEncodeController();
    ~CMvxEncodeController() override;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    int32_t SetCaptureCameraCapability(int nCapNum, MvxCameraCapability* caps, MvxCameraPerformanceType perf) override;
    int32_t GetCaptureCapability(int nCapNum, MvxCameraCapability* caps, MvxCameraPerformanceType perf,
                                 MvxCameraCapability* pParam) override;
    int32_t SetSubscription(int nSubNum, MvxVideoSubscription* subscription) override;
    int32_t SetMeetingVideoQuality(MvxMeetingVideoQualityType type) override;
    int32_t SetStaticPerformanceProfile(MvxPerformanceProfileType profile) override;
    int32_t SetPerformanceStatus(int status) override;
    int32_t SetP2Pmode(bool bP2Pmode) override;
    int32_t SetHDVideoFlag(int32_t dwFlag) override;
    int32_t UpdateUpLinkStat(TUpLinkNetStat* pStat, int nFECLevel) override;
    int32_t EnablePeriodicIntraCoding(uint32_t nFlag) override;
    int32_t SetEncodeControllerSink(IMvxEncodeControllerSink* pSink) override;
    int32_t UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo) override;
    int32_t SetFecRedunancy(float FecRendunancy, bool bReset, bool bActualNeeded) override;
    int32_t SetPaddingStat(MvxPaddingStat* pPaddingStat) override;
    int32_t SetEncodeUpdateParamSink(IMvxEncodeUpdateParamSink* pSink) override;
    int32_t SetSourceInfo(MvxVideoSourceInfoType* pSourceInfo) override;
    int32_t IsReachMaxMode(bool& bReachMaxMode) override;
    int32_t IsReachMinMode(bool& bReachMinMode) override;
    int32_t GetEncodeConfiguration(CMvxEncodeParam* pParam) override;
    int32_t GetMinMaxLevelBitrate(uint32_t& dwMinBitrate, uint32_t& dwMaxBitrate) override;
    int32_t SetActualCaptureSize(MvxVideoFormat& format) override;
    // Forwarded to the filter statistics sink without the controller's lock.
    int32_t UpdateStat(uint32_t dwTimeStamp, MvxFilterType sType, int nLen, unsigned char ucPriority,
                       bool bFECFlag) override;

    int32_t Init(MvxVideoSourceInfoType* pSourceInfo);
    void Uninit();
    // Whether every part the controller owns was made: its statistics sink,
    // camera list, parameter generator and pass-rate calculator with its rings.
    bool IsComplete() const;

    static constexpr uint32_t INIT_PROBING_BW = 600000;
    static constexpr int MVX_ENCODE_MODE_NUM = 4;
    static constexpr uint32_t LEVEL_ADJUST_INTERVAL = 2000;
    static constexpr uint32_t LEVEL_QUALITY_INTERVAL = 15000;
    static constexpr int LEVEL_DOWN_PASSRATE = 75;
    static constexpr int BASE_LOST_PASSRATE = 65;
    static constexpr int LEVEL_DOWN_TO_PASSRATE = 80;
    static constexpr int LEVEL_UP_PASSRATE = 98;
    static constexpr int LEVEL_DOWN_LIMITED_RATIO = 105;
    static constexpr int LEVEL_UP_LIMITED_RATIO = 85;
    static constexpr int MAX_DOWN_LEVEL = -4;

private:
    friend struct CMvxEncodeControllerTestPeer;

    // The level of the current mode.
    int GetCurrentLevel();
    // The millisecond clock the level decisions read (the engine's tick
    // clock unless replaced, as tests do).
    void SetClock(MvxMsClock pfnClock);

    // The arithmetic of the level routines, free of controller state.
    // Pass rate below which a level of nBitRate steps down, its neighbour
    // below having nLowerBitRate.
    static int CalcLevelDownRatio(uint32_t nLowerBitRate, uint32_t nBitRate);
    // The step from nCurLevel towards nMatchLevel: at least one level, at
    // most four, never below level 0.
    static int CalcLevelDownStep(int nCurLevel, int nMatchLevel);
    // FEC percentage (0..70) a loss rate calls for over the layers of sParam
    // that fit nBandwidth; nFec and nTotal receive the sums it came from.
    static int CalcRedundancyPercent(const CMvxEncodeParam& sParam, int nLossRate, int nBandwidth, int64_t& nFec,
                                     int64_t& nTotal);

    enum MvxDirection { Direction_Down = -1, Direction_Hold = 0, Direction_Up = 1 };

    int32_t SetOption(MvxEncodeControlOption option, void* pValue);
    // The setters' shortcut: an unchanged setting applies nothing.
    template <class T>
    int32_t xSetOptionIfChanged(MvxEncodeControlOption option, T newValue, const T& storedValue)
    {
        CMvxMutexGuardT<CMvxMutex> guard(m_cMutexParam);
        if (newValue == storedValue)
            return MVX_S_OK;
        int32_t nValue = static_cast<int32_t>(newValue);
        return SetOption(option, &nValue);
    }
    MvxCaptureType xQueryCaptureRequirement();
    int32_t xUpdateCaptureParameter();
    void xUpdateAvailableBandwidth();
    bool xIsSharingSource() const;
    int& xCurrentLevel();
    // bw x factor in float, truncated; 0 when negative, 0xFFFFFFFF when it
    // does not fit in 32 bits.
    static uint32_t xScaleBandwidth(uint32_t nBandwidth, float fFactor);

    // Level adaptation.
    MvxVideoResolutionType xGetModeIdx();
    bool xIsBandwidthSupportHD();
    int32_t xCalculateLevelLimitation();
    int xCalculateLevelDownRatio();
    int32_t xAdjustLevelDown(int nDownRate);
    int32_t xCalcDeltaLevel(uint32_t dwCurTime);
    bool xTryChangeToQualityRCmode(uint32_t dwCurTime);
    int32_t xAdjustEncodeLevel();
    int32_t xUpdateEncoderParam(bool bResetLevelSwitchStatus);
    int32_t xUpdateDefaultLevel(int nBackupLevel);
    float xCalculateRedundancyRatio(int nLossRate, int nBandwidth);
    int32_t xTraceLevelInformation(int nLevel);

    IMvxEncodeControllerSink* m_pEncoderControllerSink;
    IMvxEncodeUpdateParamSink* m_pUpdateParamSink;
    std::unique_ptr<CMvxPassRateCalc> m_pCMvxPassRateCalc;
    CMvxFilterStat* m_pSendingControlStat;
    CMvxCameraListAnalyzer* m_pCameraListAnalyzer;
    MvxPerformanceProfileType m_nStaticPerformanceProfile;
    MvxVideoSubscriptionStatus m_eSubscriptionStatus;
    MvxMeetingVideoQualityType m_nMeetingVideoQuality;
    MvxCameraPerformanceType m_eCameraPeformanceType;
    MvxCaptureType m_eCaptureVideoType;
    bool m_bHDByApplication;
    uint32_t m_nUplinkBandwidth;
    uint32_t m_nAvailableUpLinkBW;
    bool m_bSingleLayerFlag;
    MVXLAYSELECT m_eLaySelect;
    MvxSourceType m_eSourceType;
    IMvxEncodeParamGenerator* m_pParamGenerator;
    int m_nEncodeLevel[MVX_ENCODE_MODE_NUM];
    bool m_bDownlinkBaseLossFlag;
    bool m_bBaseLossFlag;
    float m_fUplinkFec;
    float m_fSmoothUplinkFEC;
    float m_fActualNeededFec;
    uint32_t m_nDownlinkBandwidth;
    float m_fDownlinkFEC;
    uint32_t m_dwLastPassrateCalcTime;
    uint32_t m_dwLastTryQualityModeTime;
    int m_nDeltaLevel;
    MvxPaddingStat m_pPaddingStat;
    MVX_sLevelLimitation m_sLevelLimit;
    MvxCaptureType m_cActualCaptureType;
    MvxVideoFormat m_cInputVideoFormat;
    CMvxEncodeParam m_CMvxEncodeParam;
    CMvxMutex m_cMutexParam;
    MvxMsClock m_pfnClock;
};
