// Gradient records of any content drawn on a private Xvfb: legacy and
// extended band gradients of any style, variant, colour type and preset,
// XML gradients with stop counts of 0 to 32 (positions outside 0 to 100,
// NaN transparencies), focus rectangles past 100, turns and flips through
// the fill entries, with the shipped drawing library and without it (the
// band fills then), and straight into the outline rasteriser; hostile ramp
// segments and footer texts. Everything must draw what it can and refuse
// the rest without harm.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/gdiplus/PDGdipFlat.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptGradient.h"
#include "docshare/render/PDPptTextHelpers.h"
#include "docshare/render/fuzz/PDPptFuzzInput.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Input: a selector (record kind, flips), the record's bytes, stops, a
// bound, a turn and an outline, a centre; then ramp segments and a footer
// text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Display* dpy = PDPptFuzzDisplay();
    IPDDrawApp* pApp = PDPptFuzzLoadDrawingLibrary();
    PDPptFuzzBytes in(data, size);
    const uint8_t select = in.U8();
    // Bit 0x10 draws as without the library.
    const PFN_GdipCreateFromXDrawable_linux library = gfGdipCreateFromXDrawable;
    if (select & 0x10)
        gfGdipCreateFromXDrawable = nullptr;

    tagPDPptFillFormat f = {};
    std::vector<tagPDPptgs> stops;
    switch (select % 3) {
    case 0:
        f.nType = PD_PPT_FILL_GRADIENT;
        in.Fill(&f.PDPptFillElement.struGradientFill, sizeof(tagPDPptGradientFill));
        break;
    case 1:
        f.nType = PD_PPT_FILL_GRADIENT_EX;
        in.Fill(&f.PDPptFillElement.struGradientFillEx, sizeof(tagPDPptGradientFillEx));
        break;
    default: {
        f.nType = PD_PPT_FILL_XML_GRADIENT;
        auto& g = f.PDPptFillElement.struPptXMLGradFill;
        in.Fill(&g, sizeof(g));
        stops.resize(in.U8() % 33);
        for (tagPDPptgs& s : stops)
            in.Fill(&s, sizeof(s));
        g.gsCount = int32_t(stops.size());
        g.pGs = stops.data();
        break;
    }
    }
    const POINT pos = {in.I16() % 100, in.I16() % 100};
    const SIZE sz = {in.I16() % 200, in.I16() % 200};
    const float fRotation = float(in.I16()) * 0.00174533f;
    std::vector<POINT> pts(in.U8() % 12);
    for (POINT& p : pts)
        p = {in.I16() % 200, in.I16() % 200};

    HDC hdc = CreateCompatibleDC(0, pApp);
    const Pixmap px = XCreatePixmap(dpy, DefaultRootWindow(dpy), kPDPptFuzzSide, kPDPptFuzzSide, 24);
    SelectObject(hdc, ULONG(px));
    SetMapMode(hdc, 1);
    std::vector<POINT> work(pts);
    FillWindowsPolygon(hdc, work.data(), DWORD(work.size()), pos, sz, &f, fRotation, nullptr, select & 0x20 ? 1 : 0,
                       select & 0x40 ? 1 : 0);
    FillWindowsRectangle(hdc, {pos.x, pos.y, pos.x + sz.cx, pos.y + sz.cy}, pos, sz, &f, fRotation, nullptr, 0,
                         select & 0x80 ? 1 : 0);
    // The outline rasteriser with the record's stops, about a centre of
    // the input's choosing.
    uint32_t* pColors = nullptr;
    float* pPositions = nullptr;
    uint16_t nStops = 0;
    if (f.nType == PD_PPT_FILL_XML_GRADIENT &&
        PDPptXmlBlend(&f.PDPptFillElement.struPptXMLGradFill, true, &pColors, &pPositions, &nStops)) {
        RepaireXMLColors(pColors, pPositions, nStops);
        const POINT centre = {in.I16() % 300, in.I16() % 300};
        DrawXMLPathGradient(hdc, pos, sz, centre, pts.data(), DWORD(pts.size()), fRotation);
    }
    PDFreeMem(pColors);
    PDFreeMem(pPositions);
    XSync(dpy, False);
    DeleteDC(hdc);
    XFreePixmap(dpy, px);
    gfGdipCreateFromXDrawable = library;

    // Ramp segments of any change and share over a short ramp.
    std::vector<tagPDPresetFillData> segs(in.U8() % 6);
    for (tagPDPresetFillData& s : segs)
        s = {{in.U8(), in.U8(), in.U8()}, int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32()), in.F32()};
    const int32_t n = in.U8();
    std::vector<tagPDColor> ramp(size_t(std::max(n, 1)));
    std::vector<float> tr(ramp.size());
    RepairPresetData(ramp.data(), tr.data(), n, in.F32(), in.F32(), segs.data(), int32_t(segs.size()));
    RepairPresetFillData(ramp.data(), tr.data(), uint32_t(n), 0, 0, in.U32());

    // A footer text of the rest.
    const int32_t units = in.U8() % 40;
    auto* text = static_cast<uint16_t*>(PDAllocMem0(DWORD(units) * 2 + 2));
    for (int32_t i = 0; i < units; ++i) {
        const uint8_t c = in.U8();
        text[i] = c % 4 == 0 ? 0x2039 : c % 4 == 1 ? 0x203A : c % 4 == 2 ? u'#' : c;
    }
    g_nCurrentSlide = int32_t(in.U32());
    ParserFooter(&text, units);
    PDFreeMem(text);
    return 0;
}
