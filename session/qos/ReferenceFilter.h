// A service filter for hosts that bring none of their own: it asks for a
// configured minimum and maximum bandwidth, passes the blocks that the flow
// control offers at or above a configured priority level and drops the rest,
// and remembers the share it was last given.
#pragma once

#include "session/qos/QoSInterface.h"

class CM_OS_EXPORT CQoSReferenceFilter : public IFilter
{
public:
    // A maximum below the minimum is answered as the minimum.
    CQoSReferenceFilter(DWORD dwMinBandwidth, DWORD dwMaxBandwidth, DWORD dwPassLevel);

    int Filter(CCmMessageBlock& aData, DWORD dwPriority, BOOL& bDrop, DWORD dwNow) override;
    void OnAdjustment(WORD aState, DWORD nBandwidth, DWORD nJitter, float fLossRate, DWORD nRTT,
                      DWORD nTotalBandwidth) override;
    // byType 0: the maximum, 1: the minimum; 0 for a null pValue or another type.
    DWORD QueryRequire(BYTE byType, void* pValue) override;
    // Whether a block was dropped since the last question of the same kind:
    // asked with TRUE by each reallocation, with FALSE after each passed block.
    BOOL GetDropFlag(BOOL bReallocating) override;

    DWORD GetBandwidth() const { return m_dwBandwidth; }
    DWORD GetTotalBandwidth() const { return m_dwTotalBandwidth; }
    WORD GetState() const { return m_wState; }
    DWORD GetDroppedBlocks() const { return m_dwDropped; }
    DWORD GetPassedBlocks() const { return m_dwPassed; }

private:
    DWORD m_dwMinBandwidth;
    DWORD m_dwMaxBandwidth;
    DWORD m_dwPassLevel;
    DWORD m_dwBandwidth;
    DWORD m_dwTotalBandwidth;
    WORD m_wState;
    DWORD m_dwDropped;
    DWORD m_dwPassed;
    BOOL m_bDroppedSinceRealloc;
    BOOL m_bDroppedSincePass;
};
