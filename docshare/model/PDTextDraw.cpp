// Document text runs on X through the document's font space.
#include "docshare/model/PDTextDraw.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDStringObject.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDApp.h"

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

namespace {

// Draws one text run in two steps. DrawPDText looks up the run's face name by ID on a page, and
// XWindowsDrawTextFFusion converts the measures to device units, sets up the context and draws
// through the font space of the active document, even when the page was passed in. The font space
// also remembers where the last followed run started and where the pen stopped, so runs that
// continue each other must be drawn in order.
constexpr uint16_t kStringObjectType = 48;
const char kNoFaceName[] = "DrawPDText pFontName is NULL,Need to fix";

}  // namespace

int DrawPDText(HDC* pGC, const tagPDPoint& ptPosition, const tagPDPoint& ptCurRotationCenter, tagPDColor BkColor,
               tagPDColor ForeColor, const PDTextParameter& struTextParameter, uint8_t bIsCustom, CPDWbPage* pPage)
{
    const tagTSColor clrBg = PDColorToXWindowsColor(BkColor);
    const tagTSColor clrFg = PDColorToXWindowsColor(ForeColor);
    // A local 16-bit copy, because XWindowsDrawTextFFusion converts the position in place.
    tagTSPoint16 ptPos = {static_cast<int16_t>(ptPosition.x), static_cast<int16_t>(ptPosition.y)};
    if (!struTextParameter.pFontDescriptor)
        return 0;
    const tagPDFontDescriptor& fd = struTextParameter.pFontDescriptor->GetPDFontDescriptorStru();
    tagTSPoint16 ptCell = {fd.AveCharWidth, fd.Height};
    if (!pPage) {
        IPDApp* pApp = PDModuleApp();
        CPDDocument* pDoc = pApp ? pApp->GetActiveDoc() : nullptr;
        pPage = pDoc ? pDoc->GetCurrentPage() : nullptr;
    }
    CPDIDObject* pObject = pPage ? pPage->GetObjectByID(fd.FontName) : nullptr;
    if (!pObject) {
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, kNoFaceName);
        return 1;
    }
    // The type must be checked before the static_cast below, which would otherwise treat some
    // other object as a string.
    if (pObject->GetObjectType() != kStringObjectType) {
        const std::string line = "get error object type=" + std::to_string(pObject->GetObjectType()) +
                                 " id=" + std::to_string(fd.FontName);
        g_traceObjZivArirad.TraceString(PD_TRACE_ERROR, line.c_str());
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, kNoFaceName);
        return 1;
    }
    const wchar_t* pFaceName = static_cast<CPDStringObject*>(pObject)->GetPDString();
    if (!pFaceName)
        return 1;
    tagPDPoint ptCentre = ptCurRotationCenter;
    // The result is dropped, so a run that could not be drawn still returns 1 here.
    XWindowsDrawTextFFusion(pGC ? *pGC : 0, ptPos, ptCell, ptCentre, clrBg, clrFg, pFaceName, struTextParameter,
                            bIsCustom);
    return 1;
}

int XWindowsDrawTextFFusion(HDC hdc, tagTSPoint16& ptPos, tagTSPoint16& pt, tagPDPoint& ptCurRotateCenter,
                            tagTSColor clrBg, tagTSColor clrFg, const wchar_t* pFontName,
                            const PDTextParameter& param, uint8_t bIsCustom)
{
    IPDApp* pApp = PDModuleApp();
    CPDDocument* pDoc = pApp ? pApp->GetActiveDoc() : nullptr;
    CFFSpace* pSpace = pDoc ? pDoc->GetFFSpace() : nullptr;
    CGraphicContext* pGC = DvGetGraphicContext(hdc);
    // This and the next check return before SaveDC, so they have nothing to restore; every exit
    // after it must call RestoreDC.
    if (!pSpace || !pGC)
        return 0;
    if (param.CharCount == 0 || pt.y == 0)
        return 1;
    SaveDC(hdc);
    ptPos.x = static_cast<int16_t>(SIGNEDTWIPToX(ptPos.x, hdc));
    ptPos.y = static_cast<int16_t>(SIGNEDTWIPToY(ptPos.y, hdc));
    const tagPDPoint centre = {static_cast<int32_t>(SIGNEDTWIPToX(ptCurRotateCenter.x, hdc)),
                               static_cast<int32_t>(SIGNEDTWIPToY(ptCurRotateCenter.y, hdc))};
    // The font cell is converted with no context: the module application's
    // zoom without a view.
    pt.x = static_cast<int16_t>(SIGNEDTWIPToX(pt.x * 100, HDC(0)));
    pt.y = static_cast<int16_t>(SIGNEDTWIPToX(pt.y * 100, HDC(0)));

    std::unique_ptr<int32_t[]> advances;
    if (param.pDx) {
        // If the allocation fails, the pointer stays null and the run is drawn as if no advances
        // had been given.
        advances.reset(new (std::nothrow) int32_t[param.CharCount + 1]());
        if (advances) {
            for (uint32_t i = 0; i < param.CharCount; ++i) {
                // Advances are scaled by 100 before conversion, which keeps fractions of a device
                // unit that whole numbers would lose.
                advances[i] = TWIPX(param.pDx[i] * 100, hdc);
                if (bIsCustom)
                    advances[i] = static_cast<int32_t>(advances[i] * param.xFactor);
            }
        }
    }

    // Left and top add nothing and win over the other bits of their group. TextAlign 0x42, centre
    // on the baseline, gives 6 + 24 = 30, and the reading flag makes it 286.
    uint32_t align = (param.MixFlag & 0x80) ? 0x100 : 0;
    if (!(param.TextAlign & 0x10)) {
        if (param.TextAlign & 0x20)
            align += 2;
        else if (param.TextAlign & 0x40)
            align += 6;
    }
    if (!(param.TextAlign & 0x01)) {
        if (param.TextAlign & 0x02)
            align += 24;
        else if (param.TextAlign & 0x04)
            align += 8;
    }
    int32_t x = ptPos.x, y = ptPos.y;
    if (param.TextAlign & 0x80) {
        FFPOINT& start = pSpace->FollowStart();
        // Compared in device units, after conversion. A run with the same start as the last one
        // goes on from the pen position; any other start is remembered as the new one.
        if (ptPos.x == start.x && ptPos.y == start.y) {
            x = pSpace->FollowPen().x;
            y = pSpace->FollowPen().y;
            // Replaces the value built above, so the run's own alignment and reading flag do not
            // count while it continues: 24 for the baseline plus 1 for following.
            align = 25;
        } else {
            start = {ptPos.x, ptPos.y};
            align += 1;
        }
    }
    tagXvAsce& xv = pGC->m_struXvAsce;
    xv.text_align = align;
    pGC->SetMapMode(1);
    pSpace->SetYAxisDirection(-1);
    xv.text_bkmode = (param.MixFlag & 1) ? 2 : 1;
    xv.font_bkcolor = clrBg;
    xv.text_color = clrFg;
    pSpace->FFSetDC(hdc);
    pSpace->FFSetAspectRatio(1.0);

    // The descriptor is used without a null check; DrawPDText has made sure of it, and any other
    // caller must do the same.
    const tagPDFontDescriptor& fd = param.pFontDescriptor->GetPDFontDescriptorStru();
    const int16_t nVertical = (param.TextAlign & 0x08) ? -900 : 0;
    FFFontDesc_t desc = {};
    desc.escapementAngle = fd.Orientation;
    desc.orientation = nVertical;
    // Takes out the factor of 100 put in before conversion. The width loses its sign, while the
    // height below keeps its own.
    desc.width = static_cast<int16_t>(std::abs(pt.x / 100));
    desc.height = static_cast<int16_t>(pt.y / 100);
    desc.weight = static_cast<int16_t>(fd.Weight);
    desc.style = fd.Style;
    desc.charset = fd.CharSet;
    std::wcsncpy(desc.faceName, pFontName, 32);
    desc.fXFactor = param.xFactor;
    desc.fYFactor = param.yFactor;
    desc.cGlyphIndex = static_cast<int8_t>(fd.cGlyphIndex);
    // For a run that is not custom, the font is selected unscaled and turned only if the text is
    // vertical.
    if (!bIsCustom) {
        desc.fXFactor = desc.fYFactor = 1.0;
        desc.escapementAngle = nVertical;
    }
    if (pSpace->FFSelectFont(&desc) != 0) {
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "XWindowsDrawTextFFusion: Select Font Error!");
        RestoreDC(hdc, -1);
        return 0;
    }
    // Selection may have used neutral values, so the run's real angle and factors are put back for
    // FFTextOut. Doing this before FFSelectFont would undo the branch above.
    desc.escapementAngle = fd.Orientation;
    desc.fXFactor = static_cast<float>(param.xFactor);
    desc.fYFactor = static_cast<float>(param.yFactor);
    pSpace->FFTextOut(x, y, param.pString, static_cast<int32_t>(param.CharCount), advances.get(), &pSpace->FollowPen(), &desc,
                      centre, bIsCustom);
    RestoreDC(hdc, -1);
    return 1;
}
