// Smooth play control of a received video stream: gives each frame a play
// time on the receiver's tick clock that follows the sender's pace, shifted
// by a delay target that tracks the largest recent network delay.
#pragma once

#include <cstdint>

#include "video/platform/MvxDef.h"
#include "video/platform/MvxTickClock.h"

class IMvxPlayControl
{
public:
    // time_stamp: the frame's sender time in ms; dwSmoothPlayTime: the tick
    // clock time (ms) at which to show it. Called once per frame.
    virtual void Process(uint32_t time_stamp, uint32_t& dwSmoothPlayTime) = 0;
    virtual ~IMvxPlayControl() {}
};

// All times are 32-bit milliseconds compared in wrap-around arithmetic;
// kUnset marks a value not yet known.
class MVX_EXPORT CMvxSmoothPlayControl : public IMvxPlayControl
{
public:
    CMvxSmoothPlayControl();
    ~CMvxSmoothPlayControl() override;

    void Process(uint32_t time_stamp, uint32_t& dwSmoothPlayTime) override;

    // Play time and delay of a frame sent at dwTxTime and received at
    // dwRxTime; the play time is never before the arrival. Always 0.
    long CalcPlayTime(uint32_t dwTxTime, uint32_t dwRxTime, uint32_t& dwSmoothPlayTime, uint32_t& dwDelay);

    // |(rx - base rx) + (base tx - tx)|, the sum read as signed 32 bits.
    uint32_t GetDelay(uint32_t dwTxTime, uint32_t dwRxTime) const;
    static bool IsDelayTooLong(uint32_t dwDelay) { return dwDelay > 3000; }
    // The sender advanced more than the receiver since the base pair.
    bool IsTxInterGreater(uint32_t dwTxTime, uint32_t dwRxTime) const
    {
        return dwTxTime - m_dwTxBaseTime > dwRxTime - m_dwRxBaseTime;
    }
    // The base pair is older than two minutes of receiver time.
    bool TimeToRest(uint32_t dwRxTime) const { return dwRxTime - m_dwRxBaseTime > 120000; }

    static const uint32_t kUnset = 0xFFFFFFFF;

private:
    friend struct CMvxSmoothPlayControlTestPeer;
    // Replaces the tick clock Process reads.
    void SetClock(MvxMsClock clock) { m_pClock = clock; }

    // Sender time of the previous frame.
    uint32_t m_dwPrevTxTime;
    // The base pair: a sender time and the receiver time it arrived at.
    uint32_t m_dwTxBaseTime;
    uint32_t m_dwRxBaseTime;
    // Delay targets; the lower one is a tenth of the upper.
    uint32_t m_dwTargetBufferLevelUp;
    uint32_t m_dwTargetBufferLevelDn;
    // Play time given to the previous frame.
    uint32_t m_dwPrePlayTime;
    // Sender time the current 3 s window began at, and the largest delays of
    // the current and the previous window.
    uint32_t m_dwWindowStartTime;
    uint32_t m_dwMaxDelay;
    uint32_t m_dwPreMaxDelay;
    MvxMsClock m_pClock;
};
