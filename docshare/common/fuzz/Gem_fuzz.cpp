// Shapes from outside bytes through the geometry library: points, boxes,
// angles and dash patterns as a document might carry them. Every call ends,
// keeps inside its lists and counts what it hands back.
#include "docshare/common/image/gembase.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

BOOL NoLPtoDP(HDC, GemIntPoint*, int)
{
    return 1;
}
void NoSet(HDC, GemIntPoint) {}
void NoGet(HDC, GemIntPoint* p)
{
    *p = {0, 0};
}
BOOL NoLine(HDC, int, int, int, int)
{
    return 1;
}
BOOL NoPoly(HDC, const GemIntPoint* p, int n)
{
    // Reads every point it is given.
    volatile int32_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum = sum + p[i].x;
    return 1;
}
int NoEllipse(HDC, int, int, int, int)
{
    return 1;
}

struct Reader {
    const uint8_t* p;
    size_t n;
    int32_t Coord()
    {
        // Coordinates of a page in twips: within about +-2^20.
        if (n < 3)
            return 0;
        const int32_t v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2] & 0x1F) << 16) - (1 << 20);
        p += 3;
        n -= 3;
        return v;
    }
    uint8_t Byte()
    {
        if (n < 1)
            return 0;
        --n;
        return *p++;
    }
};

void Check(GemIntPoint* list, const int& n)
{
    if (list && n > 0) {
        volatile int32_t last = list[n - 1].x;
        (void)last;
    }
    free(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const GemGdiCalls kNone = {NoLPtoDP, NoSet, NoGet, NoLine, NoPoly, NoPoly, NoEllipse};
    GemSetGdiCalls(&kNone);
    if (size < 2 || size > 600)
        return 0;
    Reader r = {data + 1, size - 1};
    const uint8_t op = data[0];
    const GemIntArc8 arc = {r.Coord() >> 8, r.Coord() >> 8, r.Coord() >> 8, r.Coord() >> 8, r.Coord() >> 8,
                            r.Coord() >> 8, r.Coord() >> 8, r.Coord() >> 8, uint8_t(r.Byte() & 1)};
    const double error = (r.Byte() % 50) / 10.0;
    std::vector<GemIntPoint> pts;
    while (r.n >= 6 && pts.size() < 64)
        pts.push_back({r.Coord(), r.Coord()});
    const int n = int(pts.size());
    int count = 0;
    switch (op % 8) {
    case 0: {
        const GemIntEllipse4 e = {arc.ltx, arc.lty, arc.rbx, arc.rby};
        Check(EllipseToPolygon(&e, &count, error), count);
        Check(EllipseToBezier(&e, &count), count);
        if (n >= 2) {
            GemIntPoint cross[2];
            LineIntersectEllipse(&e, &pts[0], &pts[1], cross);
        }
        break;
    }
    case 1:
        Check(ArcToPolyline(&arc, &count, error), count);
        Check(PieToPolygon(&arc, &count, error), count);
        Check(ChordToBezier(&arc, &count), count);
        break;
    case 2: {
        const GemIntRoundRect6 rr = {arc.ltx, arc.lty, arc.rbx, arc.rby, arc.fax & 0xFFF, arc.fay & 0xFFF};
        Check(RoundRectToPolygon(&rr, &count, error), count);
        Check(RoundRectToBezier(&rr, &count), count);
        break;
    }
    case 3: {
        const GemArc a = {arc.ltx, arc.lty, arc.rbx, arc.rby, double(arc.fax % 720), double(arc.fay % 720),
                          arc.clockwise};
        Check(ArcToPolyline2(&a, &count, error), count);
        break;
    }
    case 4:
        if (n >= 1) {
            uint32_t style[4] = {uint32_t(arc.fax & 0xFF), uint32_t(arc.fay & 0xFF), uint32_t(arc.sax & 0xFF),
                                 uint32_t(arc.say & 0xFF)};
            HDC hdc = 0;
            DashLine(pts.data(), n, style, 1 + op / 8 % 4, arc.clockwise, n >= 2 && (op & 16), &hdc);
            DashBezier(pts.data(), n, style, 1 + op / 8 % 4, arc.clockwise, &hdc);
        }
        break;
    case 5:
        if (n >= 1) {
            Check(BezierToPolyline(pts.data(), n, &count, error), count);
            if (n >= 4)
                Check(BezierToPolyline2(pts.data(), n, &count, error), count);
        }
        break;
    case 6:
        if (n >= 2) {
            Check(FitPointsToBezier(pts.data(), n, &count), count);
            Check(FitPointsToPolyline(pts.data(), n, &count, error), count);
        }
        break;
    default:
        if (n >= 1) {
            Check(CalculateParallelPolygon(pts.data(), n, float(arc.fax % 64), &count), count);
            Check(CalculateParallelPolyline(pts.data(), n, float(arc.fay % 64), &count), count);
            Check(GetShadowPoint(pts.data(), n, uint8_t(48 + (op & 1)), uint8_t(op % 10), 1.5f, 0.5f, 0.3f, -0.2f,
                                 arc.sax % 100, 0.7f, 0.4f, nullptr, nullptr),
                  n);
        }
        break;
    }
    GemSetGdiCalls(nullptr);
    return 0;
}
