// Packet statistics of a real-time sender and the pass rate derived from
// them: the share of offered bytes that really went out, smoothed over a few
// seconds with more weight on recent reports.
#pragma once

#include <cstdint>
#include <memory>

#include "video/engine/MvxEncodeController.h"
#include "video/platform/MvxMutex.h"

// Condenses the send controller's per-packet decisions into a filter report
// for the encode controller every half second, or at once when a base-layer
// packet is dropped.
class CMvxFilterStat : public IMvxFilterStat, public CKbUnknown
{
public:
    static CMvxFilterStat* xCreate(IMvxEncodeControllerForEngine* pEncodeController);
    static int32_t xDestroy(CMvxFilterStat*& pParam);

    explicit CMvxFilterStat(IMvxEncodeControllerForEngine* pEncodeController);
    ~CMvxFilterStat() override = default;

    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }

    // Reports go to the controller with this object's lock held.
    int32_t UpdateStat(uint32_t dwTimeStamp, MvxFilterType sType, int nLen, unsigned char ucPriority,
                       bool bFECFlag) override;

    static constexpr uint32_t FILTER_INFO_UPDATE_INTERVAL = 500;
    static constexpr uint32_t FILTER_INFO_UPDATE_BASE_LOST_INTERVAL = 400;

private:
    IMvxEncodeControllerForEngine* m_pEncodeController;
    uint32_t m_dwLastUpdateFilterTimestamp;
    uint32_t m_dwLastBaseLossTimestamp;
    uint32_t m_dwInputBytes;
    uint32_t m_dwOutputBytes;
    CMvxMutex m_cMutexParam;
};

// A ring of filter reports and the smoothed pass rate over a time window.
// No lock: its owner serialises the calls.
class CMvxFilterStatistcs
{
public:
    struct sFilterInfo
    {
        uint32_t inputBytes;
        uint32_t outputBytes;
        uint32_t timestamp;
    };

    // A ring of nMaxInfoNum entries (1 when 0 is given).
    CMvxFilterStatistcs(unsigned int nMaxInfoNum, unsigned int nInfoInterval, float fSmoothFactor);

    int32_t UpdateFilterInfo(CMvxFilterInfo* pFilterInfo);
    // *pCombinedRate is 1.0 unless the rate is computed. MVX_E_POINTER for an
    // empty ring, MVX_E_FAIL while fewer reports than the window needs exist.
    int32_t CalcFilterPassRate(float* pCombinedRate, unsigned int dwInterval);
    int32_t ResetFilterStatistcs();

private:
    friend class CMvxPassRateCalc;

    // Whether the ring could be allocated.
    bool IsComplete() const { return m_cFilterInfo != nullptr; }

    std::unique_ptr<sFilterInfo[]> m_cFilterInfo;
    uint32_t m_nCurInfoIdx;
    uint32_t m_nCurInfoNum;
    uint32_t m_nMaxFilterInfoNum;
    uint32_t m_nFilterInfoInterval;
    float m_fSmoothFactor;
};

// The sender's own reports (uplink) and, in single-layer mode, reports from
// receiver feedback (downlink), combined into one whole percentage.
class CMvxPassRateCalc
{
public:
    // Uplink ring of dwMaxFilterInfoNum reports 500 ms apart, downlink ring of
    // half as many 1000 ms apart.
    explicit CMvxPassRateCalc(unsigned int dwMaxFilterInfoNum);

    int32_t UpdateFilterInfo(int32_t nSrcID, CMvxFilterInfo* pFilterInfo);
    // A failure of the uplink (or, in single-layer mode, a too short downlink
    // history) is returned unchanged and leaves no percentage decided.
    int32_t CalcDataPassRate(int* pCombinedRate, unsigned int nInterval);
    int32_t ResetRassRateCalc();
    int32_t SetSingleLayerFlag(bool bSingleLayerFlag);
    int32_t SetSourceType(MvxSourceType eSourceType);

private:
    friend struct CMvxPassRateCalcTestPeer;
    // The controller refuses to hand itself out without both rings.
    friend class CMvxEncodeController;

    // Whether both rings could be allocated.
    bool IsComplete() const
    {
        return m_pUplinkFilterStatistcs && m_pUplinkFilterStatistcs->IsComplete() && m_pDownlinkFilterStatistcs &&
               m_pDownlinkFilterStatistcs->IsComplete();
    }

    // uplink x downlink in whole percent, rounded half up, within 0..100.
    static int xCombinePassRate(float fUplinkPassRate, float fDownlinkPassRate);

    std::unique_ptr<CMvxFilterStatistcs> m_pUplinkFilterStatistcs;
    std::unique_ptr<CMvxFilterStatistcs> m_pDownlinkFilterStatistcs;
    MvxSourceType m_eSourceType;
    bool m_bSingleLayerFlag;
};
