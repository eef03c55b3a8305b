// Shapes from outside bytes through the geometry library: points, boxes
// and angles as a document might carry them (dash patterns:
// docshare/gdi/fuzz/GemDash_fuzz.cpp). Every call ends,
// keeps inside its lists and counts what it hands back.
#include "docshare/common/fuzz/GemFuzzInput.h"
#include "docshare/common/image/gembase.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The count comes by reference because it is the same variable the call in the first argument
// fills in. Arguments may be evaluated in either order, so a count taken by value could be the one
// from before that call.
void Check(GemIntPoint* list, const int& n)
{
    // Reading the last counted entry makes a sanitizer report a count that is larger than the
    // block. A null list is skipped here, and free accepts it.
    if (list && n > 0) {
        volatile int32_t last = list[n - 1].x;
        (void)last;
    }
    free(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GemFuzzInput in;
    if (!GemReadFuzzInput(data, size, &in))
        return 0;
    const uint8_t op = in.op;
    const GemIntArc8& arc = in.arc;
    const double error = in.error;
    std::vector<GemIntPoint>& pts = in.pts;
    const int n = int(pts.size());
    int count = 0;
    // Remainders 4 and 7 have no case of their own and share the default branch.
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
        // The arc's coordinates lie in -4096 to 4095, so the mask makes the corner sizes
        // non-negative: -1 becomes 4095.
        const GemIntRoundRect6 rr = {arc.ltx, arc.lty, arc.rbx, arc.rby, arc.fax & 0xFFF, arc.fay & 0xFFF};
        Check(RoundRectToPolygon(&rr, &count, error), count);
        Check(RoundRectToBezier(&rr, &count), count);
        break;
    }
    case 3: {
        // The remainder keeps its sign, so the angles run from -719 to 719, past a full turn both
        // ways.
        const GemArc a = {arc.ltx, arc.lty, arc.rbx, arc.rby, double(arc.fax % 720), double(arc.fay % 720),
                          arc.clockwise};
        Check(ArcToPolyline2(&a, &count, error), count);
        break;
    }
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
            // The distance runs from -63 to 63, which tries both sides of the shape.
            Check(CalculateParallelPolygon(pts.data(), n, float(arc.fax % 64), &count), count);
            Check(CalculateParallelPolyline(pts.data(), n, float(arc.fay % 64), &count), count);
            // No count is handed back here: the list is checked as holding one entry for each
            // input point.
            Check(GetShadowPoint(pts.data(), n, uint8_t(48 + (op & 1)), uint8_t(op % 10), 1.5f, 0.5f, 0.3f, -0.2f,
                                 arc.sax % 100, 0.7f, 0.4f, nullptr, nullptr),
                  n);
        }
        break;
    }
    return 0;
}
