// The arithmetic of a timing record: one pass and all passes, eased
// elapsed time, which pass a time falls into, and the progress within it.
// Durations are milliseconds.
#pragma once

#include "docshare/anim/PDAnimRecords.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

// A percent as a fraction.
inline double ConvertPDPercentToPPTPercent(double fPercent)
{
    return fPercent / 100.0;
}

class CPDTimingHelper : public CPDObject {
public:
    explicit CPDTimingHelper(const tagPDTiming& struPDTiming) : m_struPDTiming(struPDTiming) {}
    CPDTimingHelper(const tagPDTiming& struPDTiming, uint32_t nAnimateCount, uint32_t nAnimateDelay)
        : m_struPDTiming(struPDTiming), m_nAnimateCount(nAnimateCount), m_nAnimateDelay(nAnimateDelay)
    {
    }
    ~CPDTimingHelper() override = default;

    void SetPDTimingStru(const tagPDTiming& t) { m_struPDTiming = t; }
    const tagPDTiming& GetPDTimingStru() const { return m_struPDTiming; }
    void SetAnimateCount(uint32_t n) { m_nAnimateCount = n; }
    uint32_t GetAnimateCount() const { return m_nAnimateCount; }
    void SetAnimateDelay(uint32_t n) { m_nAnimateDelay = n; }
    uint32_t GetAnimateDelay() const { return m_nAnimateDelay; }

    // One pass, stretched by the text units and scaled by the speed; 0 at
    // speed 0.
    int32_t GetOneDuration() const;
    // All passes: repeats, repeat duration and auto-reverse. Repeating
    // without end gives 0x7FFFFFFF, or one pass with bIgnoreInfiniteRepeat.
    int32_t GetTotalDuration(uint8_t bIgnoreInfiniteRepeat) const;
    // Elapsed time within a pass eased by the acceleration and deceleration
    // (exchanged when reversing). The two are held to 0 to 100 percent and
    // scaled to a sum of 100 percent when they exceed it.
    void Celerate(int32_t& nPersistDuration, uint8_t bIsReversing) const;
    // nTickCount = nTriggerTick + the eased time since nTriggerTick.
    void TickCorrection(uint32_t nTriggerTick, uint32_t& nTickCount, uint8_t bIsReversing) const;
    // The progress (0.0 to 1.0) within a pass; counted from the end when
    // reversing; 1.0 when a pass lasts under 1 ms.
    float GetAnimatePercent(int32_t nPersistDuration, uint8_t bIsReversing) const;
    // The pass a total elapsed time falls into, the eased time within it,
    // and its direction (the backward half of an auto-reversed pass toggles
    // bIsReversing).
    void LocateAnimatePoint(uint32_t nTotalPersistTime, uint32_t& nOnePersistTime, uint32_t& nRepeatIndex,
                            uint8_t& bIsReversing) const;

private:
    // The pass length before speed scaling, and the speed scaling.
    int64_t Pass() const;
    int64_t Scaled(int64_t x) const;

    tagPDTiming m_struPDTiming;
    uint32_t m_nAnimateCount = 1;
    uint32_t m_nAnimateDelay = 0;
};
