// What the typed behaviours' steps share.
#pragma once

#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDAnimTarget.h"

#include <cmath>
#include <cstdint>

inline int32_t PDRoundHalfAway(double f)
{
    return int32_t(std::lround(f));
}

// Runs the change on the descriptor's target and gives the timeline the
// union of the target's drawing rectangles (with skew) before and after it;
// 0 without a target.
template <typename Change>
uint8_t PDAnimStepRedrawn(CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject, Change change)
{
    IPDAnimTarget* pTarget = PDAnimTargetOf(pAnimObject);
    if (!pTarget)
        return 0;
    const tagPDRect rcBefore = pTarget->GetCurDrawingRectXP(pAnimObject, 1);
    change();
    const tagPDRect rcAfter = pTarget->GetCurDrawingRectXP(pAnimObject, 1);
    if (pTimeLine) {
        const tagPDRect rc = RectOr(rcBefore, rcAfter);
        pTimeLine->AddOneDirtyRect(&rc);
    }
    return 1;
}
