// Twips to device pixels and back: the screen's pixels per millimetre, the
// zoom of the module application's active document (or of the application
// given), a context's view zoom and view origin; the point list conversions
// and the map mode of a context.
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/XvAsce.h"

class IPDDrawApp;

float SIGNEDTWIPToX(int x, HDC hDC);
float SIGNEDTWIPToY(int y, HDC hDC);
// A signed conversion's value as a 32-bit coordinate: toward zero, held to
// the range (a far point or a large zoom does not make the cast undefined).
int32_t SIGNEDTWIPToInt(float v);
int SIGNEDXToTWIP(int x, HDC hDC);
int SIGNEDYToTWIP(int y, HDC hDC);
int TWIPX(int x, HDC hDC);
int TWIPY(int y, HDC hDC);
int TWIPToX(int x, HDC hDC);
int TWIPToY(int y, HDC hDC);
int XToTWIP(HDC hDC, int x);
int YToTWIP(HDC hDC, int y);
// The same for callers that hold the application rather than a context
// they draw on: no view zoom or origin, the zoom of the document the
// application shows (1 without one).
float SIGNEDTWIPToX(int x, const IPDDrawApp* pApp);
float SIGNEDTWIPToY(int y, const IPDDrawApp* pApp);
int SIGNEDXToTWIP(int x, const IPDDrawApp* pApp);
int SIGNEDYToTWIP(int y, const IPDDrawApp* pApp);
int TWIPX(int x, const IPDDrawApp* pApp);
int TWIPY(int y, const IPDDrawApp* pApp);
int TWIPToX(int x, const IPDDrawApp* pApp);
int TWIPToY(int y, const IPDDrawApp* pApp);
int XToTWIP(const IPDDrawApp* pApp, int x);
int YToTWIP(const IPDDrawApp* pApp, int y);

// In place; nothing is converted in map mode 1 or for n < 1. Return 1.
BOOL SIGNEDLPtoDP(HDC hDC, POINT* pts, int n);
BOOL LPtoDP(HDC hDC, POINT* pts, int n);
// In place, whatever the map mode. Returns 1.
BOOL DPtoLP(HDC hDC, POINT* pts, int n);

// New arrays (array delete) of n device points cut to 16 bits: signed
// conversions with flags set, else the unsigned ones; n of 0 gives an empty
// array; null when out of memory, for a negative n, or for points missing.
tagTSPoint16* PDPointsToXPoints(HDC hDC, const tagPDPoint* pts, int n, int flags);
tagTSPoint16* PDPointsToXPoints16(const tagPDPoint* pts, int n);

DWORD SetMapMode(HDC hDC, ULONG mode);
DWORD GetMapMode(HDC hDC);

// The origin of the application's whiteboard view in device pixels, each
// value cut to 16 bits; 0, 0 without an application or view.
tagPDPoint16 PDGetCurrentXWindowRefCoordinate(const IPDDrawApp* pApp);
// The same of the module's application (PDGlobal::GetApp).
tagPDPoint16 PDGetCurrentXWindowRefCoordinate();
void AdjustPointData(POINT* pts, int n);
