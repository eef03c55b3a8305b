// Severe-congestion detectors of the network monitor: they keep a run of
// receiver reports in which both the RTT and the jitter are far above
// normal, say whether the path is in severe congestion, and estimate the
// bandwidth still available from the receive rates of the episode.
#pragma once

#include <list>

#include "session/qos/NetworkEstimators.h"
#include "session/qos/QoSInterface.h"

class CM_OS_EXPORT CSevereCongestion
{
public:
    struct NetworkParam
    {
        NetworkParam(DWORD dwWhenMS, DWORD dwRTT, DWORD dwJitter, DWORD dwRecvRate)
            : m_dwWhenMS(dwWhenMS), m_dwRTT(dwRTT), m_dwJitter(dwJitter), m_dwRecvRate(dwRecvRate)
        {
        }

        DWORD m_dwWhenMS;
        DWORD m_dwRTT;
        DWORD m_dwJitter;
        DWORD m_dwRecvRate;
    };

    // A limit of 0 is taken as 300 ms.
    explicit CSevereCongestion(DWORD dwMaxRTTLimit);
    virtual ~CSevereCongestion();

    // The base bodies of Update (jitter smoothing) and GetAvailBW (0) are
    // called explicitly by the detectors.
    virtual void Update(DWORD dwWhenMS, DWORD dwRTT, DWORD dwJitter, DWORD dwRecvRate) = 0;
    virtual BOOL IsExperiencing() = 0;
    virtual DWORD GetAvailBW() = 0;
    virtual BOOL IsRTTAbnormal(DWORD dwRTT) const = 0;
    virtual BOOL IsJitterAbnormal(DWORD dwJitter) const = 0;

    void SetMaxRTTLimit(DWORD rtt);
    void DumpNetworkParams();
    void ClearTimedoutSamples(DWORD dwNowMS);
    void ClearExcessSamples(DWORD dwCapacity);
    DWORD CalcSmoothRecvRate(double alpha) const;
    DWORD CalcAverageRecvRate() const;

    DWORD GetMaxRTTLimit() const { return m_dwMaxRTTLimit; }
    DWORD GetSmoothJitter() const { return m_dwSmoothJitter; }
    size_t GetSampleCount() const { return m_networkParams.size(); }

protected:
    BOOL IsAbnormal(DWORD dwRTT, DWORD dwJitter) const { return IsRTTAbnormal(dwRTT) && IsJitterAbnormal(dwJitter); }

    std::list<NetworkParam> m_networkParams;
    DWORD m_dwLatestAvailBW;
    DWORD m_dwMaxRTTLimit;
    DWORD m_dwSmoothJitter;
};

class CM_OS_EXPORT CTcpSevereCongestion : public CSevereCongestion
{
public:
    using CSevereCongestion::CSevereCongestion;

    void Update(DWORD dwWhenMS, DWORD dwRTT, DWORD dwJitter, DWORD dwRecvRate) override;
    BOOL IsExperiencing() override;
    DWORD GetAvailBW() override;
    BOOL IsRTTAbnormal(DWORD dwRTT) const override;
    BOOL IsJitterAbnormal(DWORD dwJitter) const override;
};

class CM_OS_EXPORT CUdpSevereCongestion : public CSevereCongestion
{
public:
    using CSevereCongestion::CSevereCongestion;

    void Update(DWORD dwWhenMS, DWORD dwRTT, DWORD dwJitter, DWORD dwRecvRate) override;
    BOOL IsExperiencing() override;
    DWORD GetAvailBW() override;
    BOOL IsRTTAbnormal(DWORD dwRTT) const override;
    BOOL IsJitterAbnormal(DWORD dwJitter) const override;
};

// A TCP detector for any non-zero mode, UDP otherwise; the caller owns it.
// CM_ERROR_INVALID_ARG for a null holder, CM_ERROR_OUT_OF_MEMORY when none is made.
CM_OS_EXPORT CmResult CreateSevereCongestion(CNetworkMonitorTypes::MONITOR_MODE mode, DWORD dwMaxRTT,
                                             CSevereCongestion** pInstance);
// 0 for equal modes (the detector and its samples are kept), else 1 after
// replacing the detector with a new one for newMode.
CM_OS_EXPORT int SwitchSevereCongestion(CSevereCongestion** pInstance, CNetworkMonitorTypes::MONITOR_MODE oldMode,
                                        CNetworkMonitorTypes::MONITOR_MODE newMode, DWORD dwMaxRTT);
CM_OS_EXPORT void DestroySevereCongestion(CSevereCongestion** pInstance);
