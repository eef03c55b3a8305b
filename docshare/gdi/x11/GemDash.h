// Dashed strokes of the geometry library's point lists and Bézier lists,
// drawn as path actions on a device context of the GDI emulation.
#pragma once

#include "docshare/common/image/gembase.h"

#include <cstdint>

// Path actions on the device context whose 32-bit handle user points at;
// coordinates go through SIGNEDLPtoDP.
void MoveToAction(int x, int y, void* user);
void LineToAction(int x, int y, void* user);
void PolylineAction(GemIntPoint* point, int pts, void* user);
void PolyBezierToAction(GemIntPoint* point, int pts, void* user);
void CircleAction(int x, int y, int diameter, void* user);
// The GDI calls the actions make; tests install a recorder.
struct GemGdiCalls {
    BOOL (*LPtoDP)(HDC hDC, GemIntPoint* pts, int n);
    void (*SetCurrentPoint)(HDC hDC, GemIntPoint pt);
    void (*GetCurrentPoint)(HDC hDC, GemIntPoint* pt);
    BOOL (*LineToEx)(HDC hDC, int x1, int y1, int x2, int y2);
    BOOL (*Polyline)(HDC hDC, const GemIntPoint* pts, int n);
    BOOL (*PolyBezierTo)(HDC hDC, const GemIntPoint* pts, int n);
    int (*Ellipse)(HDC hDC, int left, int top, int right, int bottom);
};
// Null restores the GDI emulation's own calls.
void GemSetGdiCalls(const GemGdiCalls* pCalls);
// Dashes of the pattern style (sys lengths, dashes at even indexes); an
// empty or all-zero pattern draws the plain stroke. 1, or 0 for bad arguments
// or when memory runs out.
int DashLine(const GemIntPoint* point, int pts, const uint32_t* style, int sys, int round, int closed, void* user);
int DashBezier(const GemIntPoint* bezier, int controls, const uint32_t* style, int sys, int round, void* user);
