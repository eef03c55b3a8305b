// The freeform walk of newer documents, the three flattening rules and the
// four painters on hostile lists: entries of (x, y, code) as a freeform
// records them, the coordinates widened by a shift from the first byte so
// that curves reach as far beyond a page as an animation's scale can take
// them. The walk's paths must lie inside the list, start at a 7, end at an
// 8 and follow one another; the sub-paths of a path must cover it exactly;
// every point a flattening hands out is read. The painters then draw the
// list on a small pixmap of a private Xvfb with the flips, the rotation,
// the no-fill, no-line, legacy or extended shadow and 3-D choices of the
// second byte.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/tests/GdiX11PixmapTarget.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/shapes/PDShapeFamily.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

volatile int64_t g_freeformSink;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void Flatten(int nKind, DWORD n, const POINT* pts, const LONG* codes)
{
    POINT* p = nullptr;
    DWORD count = 0;
    if (!PDFlattenFreeform(nKind, n, pts, codes, &p, &count)) {
        Check(p == nullptr);
        return;
    }
    Check(n == 0 || (p && count > 0));
    int64_t sum = 0;
    for (DWORD i = 0; i < count; ++i)
        sum += int64_t(p[i].x) + p[i].y;
    g_freeformSink = sum;
    PDFreeMem(p);
}

// The four painters on the list, each on its own copy (the newer
// documents' painters mirror the points in place).
void Paint(uint8_t choices, const std::vector<POINT>& pts, const std::vector<LONG>& codes)
{
    static GdiX11PixmapTarget target(64, 64);
    SetMapMode(target.hdc, 1);
    tagPDPptFillFormat fill = {};
    fill.nType = (choices & 1) ? 5 : 1;
    fill.PDPptFillElement.struColorFill.crForeColor = 0x3366CC;
    tagPDPptLineFormat line = {};
    line.nDashStyle = (choices & 2) ? -2 : 1;
    line.nPattern = (choices & 2) ? -2 : 0;
    line.fWeight = 1;
    line.nBeginArrowheadStyle = line.nEndArrowheadStyle = (choices & 4) ? 2 : -2;
    tagPDPptLineFormatEx lineEx = {};
    lineEx.nDashStyle = line.nDashStyle;
    lineEx.nPattern = line.nPattern;
    lineEx.fWeight = 1;
    tagPDPptShadowFormat shadow = {};
    shadow.nType = (choices & 8) ? 1 : -2;
    shadow.fOffsetX = shadow.fOffsetY = 3;
    shadow.XMLShadow.valid = (choices & 16) ? 1 : 0;
    shadow.XMLShadow.shadowType = (choices & 32) ? '1' : '0';
    shadow.XMLShadow.dist = 2;
    tagPDPptThreeDFormat threeD = {};
    threeD.nPresetThreeDFormat = (choices & 64) ? 1 : 0;
    const BOOL h = (choices >> 7) & 1, v = (choices >> 1) & 1;
    const float fRotation = float(choices) * 0.1f;
    const POINT c = {32, 32}, pos = {0, 0};
    const SIZE sz = {64, 64};
    const DWORD n = DWORD(pts.size());
    std::vector<POINT> p(pts);
    std::vector<LONG> k(codes);
    WindowsPlayFreeform(target.hdc, n, p.data(), k.data(), fRotation, c, pos, sz, h, v, &fill, &line, &shadow,
                        &threeD);
    WindowsPlayFreeformEx(target.hdc, n, p.data(), k.data(), fRotation, c, pos, sz, h, v, &fill, &lineEx, &shadow,
                          &threeD);
    WindowsPlayFreeformV2(target.hdc, n, p.data(), k.data(), fRotation, c, pos, sz, h, v, &fill, &line, &shadow,
                          &threeD);
    p = pts;
    WindowsPlayFreeformExV2(target.hdc, n, p.data(), k.data(), fRotation, c, pos, sz, h, v, &fill, &lineEx, &shadow,
                            &threeD);
    XSync(target.dpy, False);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned shift = data[0] % 11;
    const uint8_t choices = data[1];
    const DWORD n = DWORD(std::min<size_t>((size - 2) / 5, 4096));
    std::vector<POINT> pts(n);
    std::vector<LONG> codes(n);
    for (DWORD i = 0; i < n; ++i) {
        const uint8_t* e = data + 2 + 5 * i;
        const int16_t x = int16_t(e[0] | (e[1] << 8)), y = int16_t(e[2] | (e[3] << 8));
        pts[i] = {LONG(int64_t(x) * (int64_t(1) << shift)), LONG(int64_t(y) * (int64_t(1) << shift))};
        codes[i] = e[4];
    }

    std::vector<tagPDFreeformPath> paths(n + 1);
    const DWORD nPaths = PDWalkFreeformPaths(n, codes.data(), paths.data(), n + 1);
    Check(nPaths <= n);
    DWORD after = 0;
    for (DWORD k = 0; k < nPaths; ++k) {
        const tagPDFreeformPath& p = paths[k];
        Check(p.nStart >= after && p.nFirst == p.nStart + 4 && p.nFirst <= p.nEnd && p.nEnd < n);
        Check(codes[p.nStart] == 7 && codes[p.nEnd] == 8);
        Check(p.bNoLine == (codes[p.nStart + 1] == 0) && p.bNoFill == (codes[p.nStart + 3] == 0));
        after = p.nEnd + 1;
        const DWORD nSubs = PDFreeformSubPathCount(p, codes.data());
        DWORD b = p.nFirst, seen = 0;
        while (b < p.nEnd) {
            const DWORD e = PDFreeformSubPathEnd(codes.data(), b, p.nEnd);
            Check(e > b && e <= p.nEnd);
            Flatten(PD_FREEFORM_XML, e - b, pts.data() + b, codes.data() + b);
            Flatten(PD_FREEFORM_EX, e - b, pts.data() + b, codes.data() + b);
            b = e;
            ++seen;
        }
        Check(seen == nSubs);
    }
    // A walk with less room stops early, never writes past it.
    if (nPaths > 1) {
        std::vector<tagPDFreeformPath> few(1);
        Check(PDWalkFreeformPaths(n, codes.data(), few.data(), 1) == 1);
    }
    Flatten(PD_FREEFORM_PLAIN, n, pts.data(), codes.data());
    Flatten(PD_FREEFORM_EX, n, pts.data(), codes.data());
    Paint(choices, pts, codes);
    return 0;
}
