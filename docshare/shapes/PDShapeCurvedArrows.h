// The geometry of the curved and circular arrows, for their painters and
// tests: the measures of a curved arrow, its two bands, and the circular
// arrow's outline with its widened layout box.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include "docshare/common/image/gembase.h"

#include <vector>

// Along the head's axis (y for 45 and 46, x for 47 and 48): the head's
// near end a, the head's middle line, the band thickness d, the box's
// middle c; across it the head's base.
struct tagPDCurvedArrowMeasures {
    int32_t a, mid, d, c, base;
};

// A band: the quadratic curve, the offset of the band's far edge and, for
// the front band, the three head points between the two edges.
struct tagPDCurvedBand {
    GemPoint ctl[3];
    POINT offset;
    bool bHead;
    POINT head[3];
};

bool PDCurvedArrowMeasures(int nType, POINT pos, SIZE sz, const float* pAdj, tagPDCurvedArrowMeasures* m);
bool PDCurvedArrowBands(int nType, POINT pos, SIZE sz, const tagPDCurvedArrowMeasures& m, tagPDCurvedBand* pFront,
                        tagPDCurvedBand* pBack);
// The band's points: the flattened curve, the head (front band), the curve
// shifted by the offset and reversed. False when the curve cannot be made.
bool PDCurvedBandPoints(const tagPDCurvedBand& b, std::vector<POINT>& out);

// The circular arrow's 2n + 5 points before any mirroring (n arc points,
// the finer arc under a 3-D preset), its layout box widened to the head,
// and n. False when the arc gives no points.
bool PDCircularArrowOutline(POINT pos, SIZE sz, const float* pAdj, bool bFine, std::vector<POINT>& out,
                            tagPDRect* pLayout, int* pArcPoints);

BOOL WindowsPlayCurvedRightArrow(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayCurvedLeftArrow(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayCurvedUpArrow(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayCurvedDownArrow(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayCircularArrowCallout(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
