// Fill, line and shadow format objects made of arbitrary bytes, turned into
// render records and drawn by the fill, stroke, arrowhead, shadow and
// translucent-fill entries and the autoshape dispatch on a private Xvfb:
// fill types past 14, patterns past 48, arrowhead codes past 18, NaN and
// huge weights, gradient stop counts without stops, zero and negative
// sizes must draw what they can and fail the rest without harm.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptFormats.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"
#include "docshare/render/PDPptTransparent.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/render/fuzz/PDPptFuzzInput.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Input: the fill format (type, body, stops), the line format (record,
// arrowheads, dash), the shadow format, a shape type, size and rotation,
// the outline points, and raw values the records then take over (a weight,
// an arrowhead code, a transparency, a method).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Display* dpy = PDPptFuzzDisplay();
    PDPptFuzzBytes in(data, size);

    CPDFillFormat fill;
    tagPDFillFormat f = {};
    f.FillType = in.U8();
    in.Fill(&f.PDFillElement, sizeof(f.PDFillElement));
    std::vector<tagPDgs> stops;
    if (f.FillType == PD_FILL_XML_GRADIENT) {
        // A stop count with as many stops as the input holds, or none.
        const uint16_t nCount = f.PDFillElement.XMLGradFill.gsCount;
        stops.resize(std::min<size_t>(nCount, 64));
        for (tagPDgs& g : stops)
            in.Fill(&g, sizeof(g));
        f.PDFillElement.XMLGradFill.pGs = stops.size() == nCount ? stops.data() : nullptr;
    }
    fill.SetPDFillFormatStru(f);

    CPDStrokeLineFormat line;
    in.Fill(&line.GetPDStrokeLineFormatStru(), sizeof(tagPDStrokeLineFormat));
    tagPDLineArrowhead heads;
    in.Fill(&heads, sizeof(heads));
    line.SetLineArrowhead(heads);
    tagPDLineArrowheadEx headsEx = {in.U8(), in.U32(), in.U8(), in.U8(), in.U32(), in.U8()};
    line.SetLineArrowhead(headsEx);
    tagPDLineDash dash = {in.U8(), int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32()),
                          int32_t(in.U32())};
    line.SetLineDash(dash);

    CPDShadowFormat shadow;
    in.Fill(&shadow.GetShadowFormatStru(), sizeof(tagPDShadowFormat));

    const uint8_t nType = in.U8();
    const tagPDSize shapeSize = {in.I16(), in.I16()};
    const uint16_t nRotation = uint16_t(in.I16());
    std::vector<POINT> pts(in.U8() % 12);
    for (POINT& p : pts)
        p = {in.I16() % 200, in.I16() % 200};

    CPDDocument doc;
    auto* page = new CPDWbPage(&doc);
    page->SetPDPageHeader(new CPDWbPageHeader, 1);
    doc.SetCurrentPage(page, 0);
    HDC hdc = CreateCompatibleDC(0, nullptr);
    const Pixmap px = XCreatePixmap(dpy, DefaultRootWindow(dpy), kPDPptFuzzSide, kPDPptFuzzSide, 24);
    SelectObject(hdc, ULONG(px));

    // Records in twips, then drawing in pixels.
    SetMapMode(hdc, 8);
    tagPDPptFillFormat rf = RenderPDFillFormat(&fill, &doc, page);
    tagPDPptLineFormat rl = RenderPDLineFormat(hdc, &line, &doc);
    tagPDPptLineFormatEx rx = RenderPDLineFormatEx(hdc, &line, &doc);
    tagPDPptShadowFormat rs = RenderPDShadowFormat(hdc, &shadow, &doc);
    PDGraphicContext gc = hdc;
    // The dispatch alone: no builders or painters.
    RenderPDShapeAutoShape(&gc, nType, 0, nullptr, nRotation, {0, 0}, {150, 150}, shapeSize, 0, 0, &fill, &line,
                           &shadow, nullptr, &doc, page, nullptr, nullptr);
    SetMapMode(hdc, 1);

    const uint8_t flags = in.U8();
    if (flags & 1)
        rl.fWeight = rx.fWeight = in.F32();
    const float fRotation = float(int16_t(nRotation)) * 0.00174533f;
    const POINT pos = {2, 2};
    const SIZE sz = {shapeSize.width % 100, shapeSize.height % 100};
    const DWORD n = DWORD(pts.size());
    std::vector<POINT> work(pts);
    FillWindowsPolygon(hdc, work.data(), n, pos, sz, &rf, fRotation, nullptr, 0, 0);
    FillWindowsEllipse(hdc, {2, 3, 40, 30}, pos, sz, &rf, fRotation, nullptr, 0, 1);
    StrokeWindowsPolygon(hdc, pts.data(), n, &rl, fRotation, nullptr);
    StrokeWindowsPolyline(hdc, pts.data(), n, &rl, 0.0f, nullptr);
    StrokeWindowsPolylineEx(hdc, pts.data(), n, &rx, fRotation, nullptr);
    StrokeWindowsPolygonEx(hdc, pts.data(), n, &rx, 0.0f, nullptr);
    StrokeWindowsBezier(hdc, pts.data(), n, &rl, flags & 2, fRotation, nullptr);
    tagTSBrush brush = {};
    const POINT a = n > 0 ? pts[0] : POINT{0, 0}, b = n > 1 ? pts[1] : POINT{10, 10};
    StrokeWindowsArrowhead(hdc, a, b, in.U8(), &brush, int8_t(in.U8()), in.U8() % 5, int32_t(in.U32()));
    const POINT centre = {20, 20};
    ShadowWindowsPolygon(hdc, pts.data(), n, pos, sz, &rf, &rl, &rs, fRotation, &centre);
    ShadowWindowsPolygonEx(hdc, pts.data(), n, pos, sz, &rf, &rx, &rs, fRotation, &centre);
    WindowsRenderPolygonShadow(hdc, pts.data(), n, pos, sz, &rf, &rl, &rs, fRotation, &centre);
    const ULONG rgn = CreateRectRgn(0, 0, kPDPptFuzzSide, kPDPptFuzzSide);
    TransparentFill(hdc, rgn, pos, sz, 0x123456, in.F32(), int(in.U8() % 6));
    DeleteObject(rgn);
    XSync(dpy, False);

    PDFreeMem(PDPptFillOwnedBlock(rf));
    DeleteDC(hdc);
    XFreePixmap(dpy, px);
    return 0;
}
