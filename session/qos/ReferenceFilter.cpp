// The reference service filter.
#include "session/qos/ReferenceFilter.h"

#include <algorithm>

// Judges a block by its priority alone and keeps the counts, the last adjustment and two drop
// flags for later questions. A drop sets both flags, and GetDropFlag clears just the one it was
// asked for, so the two kinds of question do not use up each other's answer.
CQoSReferenceFilter::CQoSReferenceFilter(DWORD dwMinBandwidth, DWORD dwMaxBandwidth, DWORD dwPassLevel)
    : m_dwMinBandwidth(dwMinBandwidth),
      m_dwMaxBandwidth(std::max(dwMinBandwidth, dwMaxBandwidth)),
      m_dwPassLevel(dwPassLevel),
      m_dwBandwidth(0),
      m_dwTotalBandwidth(0),
      m_wState(0),
      m_dwDropped(0),
      m_dwPassed(0),
      m_bDroppedSinceRealloc(FALSE),
      m_bDroppedSincePass(FALSE)
{
}

int CQoSReferenceFilter::Filter(CCmMessageBlock&, DWORD dwPriority, BOOL& bDrop, DWORD)
{
    // With a pass level of 2, priorities 0 and 1 are dropped and 2 passes.
    bDrop = dwPriority < m_dwPassLevel ? TRUE : FALSE;
    if (bDrop) {
        ++m_dwDropped;
        m_bDroppedSinceRealloc = TRUE;
        m_bDroppedSincePass = TRUE;
    } else {
        ++m_dwPassed;
    }
    return 0;
}

void CQoSReferenceFilter::OnAdjustment(WORD aState, DWORD nBandwidth, DWORD, float, DWORD, DWORD nTotalBandwidth)
{
    m_wState = aState;
    m_dwBandwidth = nBandwidth;
    m_dwTotalBandwidth = nTotalBandwidth;
}

DWORD CQoSReferenceFilter::QueryRequire(BYTE byType, void* pValue)
{
    if (!pValue || byType > 1)
        return 0;
    const DWORD dwValue = byType == 0 ? m_dwMaxBandwidth : m_dwMinBandwidth;
    *static_cast<DWORD*>(pValue) = dwValue;
    return dwValue;
}

BOOL CQoSReferenceFilter::GetDropFlag(BOOL bReallocating)
{
    // This has to be a reference, so that the reset below reaches the chosen member.
    BOOL& bFlag = bReallocating ? m_bDroppedSinceRealloc : m_bDroppedSincePass;
    const BOOL bDropped = bFlag;
    bFlag = FALSE;
    return bDropped;
}
