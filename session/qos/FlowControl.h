// The flow control of the services sharing one transport path: a virtual
// bucket drained at the evaluator's bandwidth picks the priority level that
// each block is offered to its service's filter at, and every adjustment
// shares the bandwidth among the registered filters by priority.
#pragma once

#include <vector>

#include "session/qos/QoSInterface.h"
#include "session/qos/RateMeter.h"
#include "toolkit/CmTickPolicy.h"
#include "toolkit/TrvObject.h"

class CBandwidthEvaluator;

class CM_OS_EXPORT CFlowControl : public IBandwidthEvaluatorSink,
                                  public trv::CObject<CFlowControl, CCmMutexNullSingleThread>
{
public:
    // The most priority levels option 18 accepts.
    static const BYTE QoS_MAX_PRI_VALUE = 63;

    struct FilterEntry
    {
        int m_nPaused;
        BYTE m_byPriority;
        BYTE m_byAdjustedPriority;
        IFilter* m_pFilter;
        IDataForward* m_pForward;
        DWORD m_dwBandwidth;
    };

    explicit CFlowControl(DWORD dwThroughput);
    ~CFlowControl() override;

    // Returns the forwarder's result, 10018 when the filter dropped the block.
    CmResult ForwardData(BYTE byFlag, CCmMessageBlock& aData, DWORD dwNow, IDataForward* pForward, IFilter* pFilter);
    CmResult RegisterFilter(IFilter* pFilter, BYTE byPriority, IDataForward* pForward);
    CmResult UnregisterFilter(IFilter* pFilter);
    CmResult Pause(IFilter* pFilter);
    CmResult UnPause(IFilter* pFilter);

    void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                      DWORD nReceivedRate) override;
    void OpenEvaluator(void* pEvaluator, BOOL bConfirmed, DWORD dwLatestBW) override;
    CmResult SetOption(DWORD optCmd, void* optVal) override;
    CmResult GetOption(DWORD optCmd, void* optVal) override;

    // Read-only views for tests.
    DWORD GetRate() const { return m_dwRate; }
    const std::vector<DWORD>& GetLevels() const { return m_Level; }
    DWORD GetOccupancy() const { return m_dwPreOcc; }
    const std::vector<FilterEntry>& GetFilters() const { return m_FilterList; }
    BOOL IsEvaluatorConfirmed() const { return m_bEvaConfirmed; }

protected:
    BYTE GetPriority(DWORD dwCursor, DWORD dwStart, DWORD dwEnd);
    void ReallocBW(WORD aState, DWORD nJitter, float fLossRate, DWORD nRTT, DWORD nReceivedRate);
    void AdjustPriority(BOOL bTight);

private:
    std::vector<FilterEntry>::iterator Find(IFilter* pFilter);
    CmResult SetPaused(IFilter* pFilter, int nPaused);

    DWORD m_dwRate;
    std::vector<DWORD> m_Level;
    DWORD m_dwPreOcc;
    DWORD m_PreTimes;
    CBandwidthEvaluator* m_pEvaluator;
    BYTE m_byMaxPriority;
    BYTE m_byCurrentPassedPriority;
    BOOL m_bTight;
    BOOL m_bStartProbe;
    DWORD m_dwLastNetworkProbeStartTime;
    // In ascending order of priority; equal priorities in registration order.
    std::vector<FilterEntry> m_FilterList;
    CRateMeter<CDelayMeter> m_InputRate;
    CRateMeter<CDelayMeter> m_OutputRate;
    WORD m_aStat;
    BOOL m_bUDPMode;
    low_ticker m_block_tick;
    BOOL m_bEvaConfirmed;
    DWORD m_dwFilterTimes;
};
