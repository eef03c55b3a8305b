// What the encode controller's tests, fuzz target and benchmark reach of its
// private level routines and clock.
#pragma once

#include <cstdint>

#include "video/engine/MvxEncodeControllerImp.h"

struct CMvxEncodeControllerTestPeer
{
    typedef CMvxEncodeController C;
    static int GetCurrentLevel(C& c) { return c.GetCurrentLevel(); }
    static void SetClock(C& c, MvxMsClock pfnClock) { c.SetClock(pfnClock); }
    static int CalcLevelDownRatio(uint32_t nLowerBitRate, uint32_t nBitRate)
    {
        return C::CalcLevelDownRatio(nLowerBitRate, nBitRate);
    }
    static int CalcLevelDownStep(int nCurLevel, int nMatchLevel) { return C::CalcLevelDownStep(nCurLevel, nMatchLevel); }
    static int CalcRedundancyPercent(const CMvxEncodeParam& sParam, int nLossRate, int nBandwidth, int64_t& nFec,
                                     int64_t& nTotal)
    {
        return C::CalcRedundancyPercent(sParam, nLossRate, nBandwidth, nFec, nTotal);
    }
};
