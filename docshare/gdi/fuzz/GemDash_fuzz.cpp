// Dash patterns from outside bytes along the geometry library's point and
// Bézier lists, as a document might carry them, through GDI calls that only
// read what they are given. Every call ends and keeps inside its lists.
#include "docshare/common/fuzz/GemFuzzInput.h"
#include "docshare/gdi/x11/GemDash.h"

#include <cstddef>
#include <cstdint>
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

}  // namespace

// Input as the geometry library's fuzz target reads it
// (docshare/common/fuzz/GemFuzzInput.h): the operation byte's high bits
// choose the pattern length and closing, the arc's coordinates give the
// pattern, its direction the round ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const GemGdiCalls kNone = {NoLPtoDP, NoSet, NoGet, NoLine, NoPoly, NoPoly, NoEllipse};
    GemSetGdiCalls(&kNone);
    GemFuzzInput in;
    if (!GemReadFuzzInput(data, size, &in))
        return 0;
    const uint8_t op = in.op;
    const GemIntArc8& arc = in.arc;
    const std::vector<GemIntPoint>& pts = in.pts;
    const int n = int(pts.size());
    if (n >= 1) {
        uint32_t style[4] = {uint32_t(arc.fax & 0xFF), uint32_t(arc.fay & 0xFF), uint32_t(arc.sax & 0xFF),
                             uint32_t(arc.say & 0xFF)};
        HDC hdc = 0;
        DashLine(pts.data(), n, style, 1 + op / 8 % 4, arc.clockwise, n >= 2 && (op & 16), &hdc);
        DashBezier(pts.data(), n, style, 1 + op / 8 % 4, arc.clockwise, &hdc);
    }
    GemSetGdiCalls(nullptr);
    return 0;
}
