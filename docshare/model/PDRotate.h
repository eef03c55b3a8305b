// Right-angle rotation of a shared page's view: points, rectangles and
// pixmaps mapped between the unrotated page and its rotated view, with the
// current page's rotation and sizes read from the active document of the
// module's viewer application.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

class IPDDrawApp;

class PDRotate {
public:
    // 0 for 0; otherwise 360 - (nDegree mod 360, made positive).
    static int GetReverseDegree(int nDegree);
    // By 0, 90, 180 or 270; any other angle leaves *pptDst untouched.
    static void RotatePoint(const tagPDPoint* pptSrc, int32_t nWidth, int32_t nHeight, int nDegree,
                            tagPDPoint* pptDst);
    static void RotateRect(const tagPDRect* prcSrc, int32_t nWidth, int32_t nHeight, int nDegree,
                           tagPDRect* prcDst);
    // In place, in the page of pPage's size (its sides exchanged for 90 and
    // 270); the client size is not used.
    static void RotateOnePoint(const tagPDSize* pPage, const tagPDSize* pClient, tagPDPoint* pPoint, int nDegree);
    static void RotateOneRect(const tagPDSize* pPage, const tagPDSize* pClient, tagPDRect* pRect, int nDegree);

    // What follows asks the module's viewer application (PDGlobal::GetApp),
    // and answers as without one when there is none.
    // The rotation of its active document's current page; 0 when any of
    // them is missing.
    static int GetCurrentPageDegree();
    // That page's size in pixels and the application's view's client size;
    // each is written only when asked for and known.
    static void GetPageAndClientSize(tagPDSize* pPage, tagPDSize* pClient);
    // The offset between client area and page for the current rotation.
    static void GetDelta(tagPDSize* pSize);
    // A new pixmap (on the application's whiteboard view's window) of the
    // pixmap turned by nAngle, a multiple of 90; the rectangle copied is
    // *pRect clamped to the pixmap (written back), the whole pixmap without
    // one. 0 on failure.
    static uint32_t RotateBitmap(uint32_t hSrcBmp, int nAngle, int nWidth, int nHeight, tagPDRect* pRect);
};
