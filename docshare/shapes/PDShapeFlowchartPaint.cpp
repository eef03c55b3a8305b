// Flowchart symbols that build their own outline about the centre, with
// arcs, fitted curves and inner strokes: the outline goes to the polygon
// painter, the inner strokes to the open-line painter.
#include "docshare/shapes/PDShapeFrame.h"

#include <initializer_list>

namespace {

// The box's half sizes and its fractions [k W], [k H] about the centre.
struct Flow {
    SIZE sz;
    int32_t w, h;
    explicit Flow(SIZE s) : sz(s), w(PDShapeRound(0.5 * s.cx)), h(PDShapeRound(0.5 * s.cy)) {}
    // The fraction is of the full width, not of the half, so points inside the box have k between
    // -0.5 and 0.5. With a width of 200, w is 100 and X(0.25) is 50.
    int32_t X(double k) const { return PDShapeRound(k * sz.cx); }
    int32_t Y(double k) const { return PDShapeRound(k * sz.cy); }
};

using Args = PDShapeCall;

// The outline and the strokes placed, then drawn; the bitwise AND of the
// drawing calls' results.
BOOL Draw(const Args& a, std::vector<POINT> outline, std::vector<std::vector<POINT>> strokes, bool bStrokeShadow = true)
{
    // Outline and strokes come in by value because placing rewrites the points in place. They must
    // be built about the origin and unflipped, as PDShapePlace does the mirroring and the move to
    // the centre. A stroke is still drawn after an earlier call has answered 0.
    BOOL ok = 1;
    // DrawRound passes an empty outline, having drawn its ellipse already.
    if (!outline.empty()) {
        PDShapePlace(outline.data(), outline.size(), a.bH, a.bV, a.c);
        ok &= WindowsPlayPolygon(a.hDC, DWORD(outline.size()), outline.data(), a.fRotation, a.c, a.pos, a.sz, a.bH,
                                 a.bV, a.pFill, a.pLine, a.pShadow, a.p3D);
    }
    for (std::vector<POINT>& s : strokes) {
        PDShapePlace(s.data(), s.size(), a.bH, a.bV, a.c);
        ok &= WindowsPlayPolyline(a.hDC, DWORD(s.size()), s.data(), a.fRotation, a.c, a.pos, a.sz, a.bH, a.bV,
                                  a.pLine, bStrokeShadow ? a.pShadow : nullptr, a.p3D);
    }
    return ok;
}

// The ellipse of the box, unflipped, then the strokes.
BOOL DrawRound(const Args& a, std::vector<std::vector<POINT>> strokes)
{
    // The ellipse is laid out from the position while the strokes are placed about a.c, so the two
    // line up only when a.c is the middle of the box. The sums are made in double, which keeps a
    // far position from overflowing.
    const RECT r = {a.pos.x, a.pos.y, PDShapeRound(double(a.pos.x) + a.sz.cx),
                    PDShapeRound(double(a.pos.y) + a.sz.cy)};
    BOOL ok = WindowsPlayEllipse(a.hDC, r, a.fRotation, a.c, a.pos, a.sz, 0, 0, a.pFill, a.pLine, a.pShadow, a.p3D);
    // The single & evaluates Draw even when the ellipse answered 0; && would drop the strokes
    // then.
    return ok & Draw(a, {}, std::move(strokes));
}

std::vector<POINT> Box(const Flow& f)
{
    return {{-f.w, -f.h}, {-f.w, f.h}, {f.w, f.h}, {f.w, -f.h}};
}

}  // namespace

#define PD_FLOW_PARAMS                                                                                             \
    HDC hDC, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV, tagPDPptFillFormat *pFill,           \
        tagPDPptLineFormat *pLine, tagPDPptShadowFormat *pShadow, tagPDPptThreeDFormat *p3D
// This fills PDShapeCall by position, so the order has to match its fields. Swapping c and pos,
// both POINT, would still compile.
#define PD_FLOW_ARGS {hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D}

BOOL WindowsPlayPredefinedProcess(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    const int32_t x = f.X(0.3786);
    // The two inner bars get no shadow of their own: the false makes Draw pass a null shadow for
    // them.
    return Draw(PD_FLOW_ARGS, Box(f), {{{-x, -f.h}, {-x, f.h}}, {{x, -f.h}, {x, f.h}}}, false);
}

BOOL WindowsPlayInternalStorage(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    // The fraction is rounded first and negated afterwards. The bars lie about a fifth of the box
    // in from the left and top edges (0.5 - 0.3043 = 0.1957), and the flips carry them to the
    // opposite sides.
    const int32_t x = -f.X(0.3043), y = -f.Y(0.3043);
    return Draw(PD_FLOW_ARGS, Box(f), {{{x, -f.h}, {x, f.h}}, {{-f.w, y}, {f.w, y}}});
}

BOOL WindowsPlayInternalStorageXML(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    // Here the bars sit nearer the edges, about an eighth of the box in (0.5 - 0.3741 = 0.1259).
    const int32_t x = -f.X(0.3741), y = -f.Y(0.3716);
    return Draw(PD_FLOW_ARGS, Box(f), {{{x, -f.h}, {x, f.h}}, {{-f.w, y}, {f.w, y}}});
}

BOOL WindowsPlayDocument(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    std::vector<POINT> outline;
    // The wavy bottom edge is fitted from left to right, so the top right corner has to follow it
    // and then the top left; the other order would cross the outline. A failed fit returns before
    // anything is drawn.
    if (!PDShapeAppendFitted(outline, {{-f.w, f.Y(0.4343)}, {-f.X(0.25), f.h}, {f.X(0.018), f.Y(0.4343)},
                                {f.X(0.3578), f.Y(0.311)}, {f.w, f.Y(0.305)}}))
        return 0;
    outline.push_back({f.w, -f.h});
    outline.push_back({-f.w, -f.h});
    return Draw(PD_FLOW_ARGS, std::move(outline), {});
}

BOOL WindowsPlaySummingJunction(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    // The ends of the cross lie just inside the ellipse: 0.3529 of the size is 0.7058 of the half
    // size, and 0.7058 squared, taken twice, is 0.996, where the rim is at 1.
    const int32_t x = f.X(0.3529), y = f.Y(0.3529);
    return DrawRound(PD_FLOW_ARGS, {{{-x, -y}, {x, y}}, {{-x, y}, {x, -y}}});
}

BOOL WindowsPlayOr(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    return DrawRound(PD_FLOW_ARGS, {{{0, -f.h}, {0, f.h}}, {{-f.w, 0}, {f.w, 0}}});
}

BOOL WindowsPlaySort(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    return Draw(PD_FLOW_ARGS, {{0, -f.h}, {-f.w, 0}, {0, f.h}, {f.w, 0}}, {{{-f.w, 0}, {f.w, 0}}});
}

BOOL WindowsPlayStoredData(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    // Each side is half of a narrow ellipse centred on c3 or on the right edge. At a width of
    // 1000, c3 is -334 and the left arc's box runs from -500 to -168; c2 is 333 and the right
    // one's runs from 333 to 667. The left arc bulges outwards and the right one, turned the other
    // way, curves into the shape.
    const int32_t c3 = -f.X(0.3343), c2 = f.X(0.3329);
    std::vector<POINT> o;
    if (!PDShapeAppendArc(o, -f.w, -f.h, 2 * c3 + f.w, f.h, {c3, f.h}, {c3, -f.h}, true) ||
        !PDShapeAppendArc(o, c2, -f.h, 2 * f.w - c2, f.h, {f.w, -f.h}, {f.w, f.h}, false))
        return 0;
    return Draw(PD_FLOW_ARGS, std::move(o), {});
}

BOOL WindowsPlayDelay(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    std::vector<POINT> o;
    // The right half of the full ellipse, from top to bottom; the two left corners then square off
    // the other side.
    if (!PDShapeAppendArc(o, -f.w, -f.h, f.w, f.h, {0, -f.h}, {0, f.h}, true))
        return 0;
    o.push_back({-f.w, f.h});
    o.push_back({-f.w, -f.h});
    return Draw(PD_FLOW_ARGS, std::move(o), {});
}

BOOL WindowsPlaySequentialAccessStorage(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    std::vector<POINT> o;
    // The arc runs the long way, from the lower right over the top and the left to the bottom. Its
    // start is on the rim (0.7314 and 0.6828 of the half sizes, whose squares add up to about 1),
    // so the tail's upper edge joins it without a gap.
    if (!PDShapeAppendArc(o, -f.w, -f.h, f.w, f.h, {f.X(0.3657), f.Y(0.3414)}, {0, f.h}, false))
        return 0;
    o.push_back({f.X(0.4714), f.h});
    o.push_back({f.X(0.4714), f.Y(0.3414)});
    return Draw(PD_FLOW_ARGS, std::move(o), {});
}

BOOL WindowsPlayMagneticDisk(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    const int32_t c3 = -f.Y(0.3429), d = f.Y(0.3429);
    std::vector<POINT> o, rim;
    // The outline takes the upper half of the top ellipse and the lower half of the bottom one,
    // and the polygon's straight edges form the sides. The rim is the front half of the top
    // ellipse, drawn as a stroke only. All three arcs must succeed before anything is drawn.
    if (!PDShapeAppendArc(o, -f.w, -f.h, f.w, 2 * c3 + f.h, {f.w, c3}, {-f.w, c3}, false) ||
        !PDShapeAppendArc(o, -f.w, 2 * d - f.h, f.w, f.h, {-f.w, d}, {f.w, d}, false) ||
        !PDShapeAppendArc(rim, -f.w, -f.h, f.w, 2 * c3 + f.h, {-f.w, c3}, {f.w, c3}, false))
        return 0;
    return Draw(PD_FLOW_ARGS, std::move(o), {std::move(rim)});
}

BOOL WindowsPlayDirectAccessStorage(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    const int32_t c3 = f.X(0.3343);
    std::vector<POINT> o, rim;
    // The magnetic disk's construction laid on its side: the outer halves of the two end ellipses
    // make the outline, and the inner half of the right one is the rim.
    if (!PDShapeAppendArc(o, 2 * c3 - f.w, -f.h, f.w, f.h, {c3, f.h}, {c3, -f.h}, false) ||
        !PDShapeAppendArc(o, -f.w, -f.h, f.w - 2 * c3, f.h, {-c3, -f.h}, {-c3, f.h}, false) ||
        !PDShapeAppendArc(rim, 2 * c3 - f.w, -f.h, f.w, f.h, {c3, -f.h}, {c3, f.h}, false))
        return 0;
    return Draw(PD_FLOW_ARGS, std::move(o), {std::move(rim)});
}

BOOL WindowsPlayDisplay(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    const int32_t c3 = f.X(0.3343);
    std::vector<POINT> o;
    if (!PDShapeAppendArc(o, 2 * c3 - f.w, -f.h, f.w, f.h, {c3, -f.h}, {c3, f.h}, true))
        return 0;
    o.push_back({-c3, f.h});
    o.push_back({-f.w, 0});
    o.push_back({-c3, -f.h});
    return Draw(PD_FLOW_ARGS, std::move(o), {});
}

BOOL WindowsPlayMultidocument(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    std::vector<POINT> o;
    if (!PDShapeAppendFitted(o, {{-f.w, f.Y(0.4471)}, {-f.X(0.2786), f.h}, {0, f.Y(0.42)}, {f.X(0.1757), f.Y(0.3586)},
                                 {f.X(0.3614), f.Y(0.3343)}}))
        return 0;
    // x1 repeats the last sample's fraction, so the front sheet's right edge rises straight from
    // the end of the curve.
    const int32_t x1 = f.X(0.3614), x2 = f.X(0.4257), x3 = -f.X(0.3629), x4 = -f.X(0.4286);
    const int32_t yA = f.Y(0.2571), yB = f.Y(0.2529), yC = f.Y(0.17), yD = f.Y(0.1657), yE = -f.Y(0.4157),
                  yF = -f.Y(0.33);
    for (const POINT& p : std::vector<POINT>{{x1, yA}, {x2, yB}, {x2, yC}, {f.w, yD}, {f.w, -f.h}, {x3, -f.h},
                                             {x3, yE}, {x4, yE}, {x4, yF}, {-f.w, yF}})
        o.push_back(p);
    // The strokes are the top and right edges of the middle and front sheets. They start and end
    // on vertices of the outline, so these names must stay shared between the two.
    return Draw(PD_FLOW_ARGS, std::move(o), {{{x3, yE}, {x2, yE}, {x2, yC}}, {{x4, yF}, {x1, yF}, {x1, yA}}});
}

BOOL WindowsPlayPunchedTape(PD_FLOW_PARAMS)
{
    const Flow f(sz);
    int32_t yA = -f.Y(0.3986), yB = -f.Y(0.2986), yC = f.Y(0.3986), yD = f.Y(0.2986);
    int32_t top = -f.h, bottom = f.h, mid = 0, right = f.w;
    // On a tiny box the arc boxes would be empty: they are opened by a
    // pixel.
    if (yA == yB || yA == -f.h || yC == yD || f.h == yC) {
        ++yB;
        --top;
        --yD;
        ++bottom;
    }
    if (f.w == 0) {
        mid = 1;
        ++right;
    }
    std::vector<POINT> o;
    // The top edge dips on the left and rises on the right; the bottom edge is then traced from
    // right to left with the same wave, so the tape keeps its thickness.
    if (!PDShapeAppendArc(o, -f.w, 2 * yA - yB, mid, yB, {-f.w, yA}, {mid, yA}, false) ||
        !PDShapeAppendArc(o, mid, top, right, 2 * yA - top, {mid, yA}, {right, yA}, true) ||
        !PDShapeAppendArc(o, mid, yD, right, 2 * yC - yD, {right, yC}, {mid, yC}, false) ||
        !PDShapeAppendArc(o, -f.w, 2 * yC - bottom, mid, bottom, {mid, yC}, {-f.w, yC}, true))
        return 0;
    return Draw(PD_FLOW_ARGS, std::move(o), {});
}
