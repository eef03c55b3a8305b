// What the typed behaviours' steps share.
#pragma once

#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDAnimTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Progress held within 0 to 1 (none reads as 0), for the steps whose shapes
// end at either end: a mask is whole at 1, a path stops at its last point.
inline float PDProgressWithin(float fPercent)
{
    return fPercent >= 0.0f ? std::min(fPercent, 1.0f) : 0.0f;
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

// One step of a behaviour that backs its target up first: -1.0 exactly
// reverts, any other share goes forward; the redrawn area goes to the
// timeline as PDAnimStepRedrawn gives it.
template <typename Effect, typename Forward>
uint8_t PDAnimStepOrRevert(Effect& effect, float fPercent, CPDTimeLine* pTimeLine, PDAnimObject* pAnimObject,
                           Forward forward)
{
    effect.Backup(pAnimObject);
    return PDAnimStepRedrawn(pTimeLine, pAnimObject, [&] {
        if (fPercent == -1.0f)
            effect.Revert(pAnimObject);
        else
            forward();
    });
}
