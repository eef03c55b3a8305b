// The up and down ribbons (97, 98) and their parts, for the painter and
// its tests.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include <vector>

// A ribbon's polygons before the flips: the left end, the left fold, the
// band, the band's left edge and the silhouette; or, when the ends have
// no height, the notched banner alone (bBanner). The right end and fold
// are the left ones mirrored about the centre's vertical line.
struct tagPDRibbonParts {
    bool bBanner = false;
    std::vector<POINT> end, fold, band, edge, silhouette, banner;
    int nCurlA = 0, nCurlB = 0;  // the curls' point counts
};

// False without two values or when a curl cannot be made.
bool PDRibbonParts(int nType, POINT c, POINT pos, SIZE sz, const float* pAdj, bool bFine, tagPDRibbonParts* p);

// A curved ribbon's faces (99 up, 100 down) before the flips: the bow's
// point count N, the counts under an end (m0) and under the band (m1),
// the first bow point under the band (s0); the fold is empty when the
// band sits on the bow. False when nothing can be drawn (no band width,
// a count of 0 or past the bow).
struct tagPDCurvedRibbonParts {
    int N = 0, m0 = 0, m1 = 0, s0 = 0;
    std::vector<POINT> end, fold, band, silhouette;
};
bool PDCurvedRibbonParts(int nType, POINT c, POINT pos, SIZE sz, const float* pAdj, tagPDCurvedRibbonParts* p);

BOOL WindowsPlayUpRibbon(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayDownRibbon(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayCurvedUpRibbon(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayCurvedDownRibbon(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
