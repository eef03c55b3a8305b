// Text runs of the document's first drawing objects on X: the face name of
// the run's font is looked up on its page, and the run is drawn with the
// document's embedded fonts through its font space.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/gdi/x11/XvAsce.h"

#include <cstdint>

class CPDFontDescriptor;
class CPDWbPage;

struct tagPDTextParameter {
    uint8_t MixFlag;        // bit 0 opaque background, bit 7 right-to-left reading
    int32_t ExtraSpace;
    uint32_t CharCount;
    uint8_t TextAlign;      // 0x10/0x20/0x40 left/right/centre, 0x01/0x02/0x04 top/baseline/bottom,
                            // 0x08 vertical, 0x80 follow the current position
    const wchar_t* pString;
    CPDFontDescriptor* pFontDescriptor;
    const int32_t* pDx;     // twips per character, or null
    double xFactor;
    double yFactor;
    uint8_t nTransparency;
};
typedef tagPDTextParameter PDTextParameter;

// 0 when the record has no font descriptor, else 1 (drawn or not). Without
// a page the face name is looked up on the current page of the active
// document of the module's application (PDModuleApp,
// docshare/model/PDAnnotTurned.h).
int DrawPDText(HDC* pGC, const tagPDPoint& ptPosition, const tagPDPoint& ptCurRotationCenter, tagPDColor BkColor,
               tagPDColor ForeColor, const PDTextParameter& struTextParameter, uint8_t bIsCustom, CPDWbPage* pPage);
// 1 when drawn or when there is nothing to draw; 0 without a font space (the
// active document's of the module's application), without a context or when
// no font can be selected. ptPos and pt (font cell, twips, converted with no
// context) are converted in place.
int XWindowsDrawTextFFusion(HDC hdc, tagTSPoint16& ptPos, tagTSPoint16& pt, tagPDPoint& ptCurRotateCenter,
                            tagTSColor clrBg, tagTSColor clrFg, const wchar_t* pFontName,
                            const PDTextParameter& param, uint8_t bIsCustom);
