// The wave and the double wave, and their outline for the painters and
// their tests.
#pragma once

#include "docshare/shapes/PDShapeFamily.h"

#include <vector>

// The 2n + 1 points of a wave of the given span (360 or 720 degrees)
// before the flips: the sampled top edge, the bottom edge backwards, the
// first point again. False without values, or for a curve of no width.
bool PDWaveOutline(double fSpan, POINT pos, SIZE sz, const float* pAdj, std::vector<POINT>& out);

BOOL WindowsPlayWave(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
BOOL WindowsPlayDoubleWave(HDC hDC, BYTE nAdj, float* pAdj, PD_PLAY_COMMON);
