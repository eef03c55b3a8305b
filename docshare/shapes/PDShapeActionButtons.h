// The action buttons (125-136) and their glyphs about the centre, for the
// painters and their tests.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include "docshare/common/image/gembase.h"

#include <vector>

// The glyph's points of a button type (126-136) for the extents dx, dy,
// about the centre before the flips: the point table, or for Return and
// Help the whole outline (Help's dot corners last). False for the custom
// button and when an arc or a curve cannot be made.
bool PDActionButtonGlyph(int nType, double dx, double dy, std::vector<POINT>& out);
// The Return arrow's four quarter arcs.
void PDReturnGlyphArcs(double dx, double dy, GemIntArc8 arcs[4]);

BOOL WindowsPlayCustom(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayHome(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayHelp(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayInformation(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayBackorPrevious(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayForwardorNext(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayBeginning(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayEnd(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayReturn(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
// The button form of the document (the flowchart document takes no inset).
BOOL WindowsPlayDocument(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlaySound(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
BOOL WindowsPlayMovie(HDC hDC, DWORD nDistance, PD_PLAY_COMMON, SIZE* pOrgnl);
