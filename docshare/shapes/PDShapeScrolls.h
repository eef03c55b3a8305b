// The vertical and horizontal scrolls (101, 102) and their faces, for the
// painters and their tests.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include <vector>

// A scroll's roll size, boxes and faces before the flips: the silhouette,
// then faces 1 to 5 in drawing order (2 and 5 take the darker shade).
struct tagPDScrollFaces {
    int32_t DA = 0, DB = 0;
    tagPDRect roll = {}, curl = {};
    int64_t X2 = 0, Y2 = 0, G = 0;
    int N0 = 0, N1 = 0, N2 = 0;
    std::vector<POINT> silhouette, face[5];
};

// A base size with a side of 0 counts that side as 1. False without a
// value or when an arc cannot be made.
bool PDScrollFaces(int nType, POINT pos, SIZE sz, const float* pAdj, const SIZE* pOrgnl, bool bFine,
                   tagPDScrollFaces* f);

BOOL WindowsPlayVerticalScroll(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayHorizontalScroll(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON, SIZE* pOrgnl);
