// The bent, U-turn and striped right arrows, and their geometry about the
// centre for the painters and their tests.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include <vector>

// The bent (41) or U-turn (42) arrow's outline about the centre, before the
// flips: the key vertices and both arcs. False without the bent arrow's
// values or when an arc cannot be made.
bool PDBentArrowOutline(int nType, SIZE sz, const float* pAdj, std::vector<POINT>& out);

// The striped arrow's fifteen vertices about the centre: stripe 1 (4),
// stripe 2 (4), the body (7). Reads two values.
void PDStripedArrowVertices(SIZE sz, const float* pAdj, bool bXmlDoc, POINT v[15]);

BOOL WindowsPlayBentArrow(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
// The bent arrow's builder: its painter builds the outline itself, and this
// does nothing.
void GetAdjBentArrow(PD_ADJ_COMMON);
BOOL WindowsPlayUTurnArrow(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayStripedRightArrow(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON, uint8_t bXmlDoc);
