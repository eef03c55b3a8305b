// Action buttons (125-136): the bevelled body, then a glyph centred on the
// face in darker or lighter shades of the fill. Glyph points are fractions
// of the glyph's extents about the centre.
#include "docshare/shapes/PDShapeActionButtons.h"

#include "docshare/shapes/PDShapeFrame.h"

#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Frac {
    double x, y;
};

const Frac kHome[15] = {{0, -0.3578},      {-0.3578, 0},      {-0.268, 0},       {-0.268, 0.3578},
                        {-0.0441, 0.3578}, {-0.0441, 0.1781}, {0.0441, 0.1781},  {0.0441, 0.3578},
                        {0.268, 0.3578},   {0.268, 0},        {0.3578, 0},       {0.2239, -0.1356},
                        {0.2239, -0.3121}, {0.134, -0.3121},  {0.134, -0.2255}};
const Frac kDocument[6] = {{-0.268, -0.3578}, {-0.268, 0.3578},  {0.268, 0.3578},
                           {0.268, -0.1781},  {0.0898, -0.3578}, {0.0898, -0.1781}};
const Frac kInformation[14] = {{-0.3578, -0.3578}, {0.3578, 0.3578}, {-0.0899, -0.335}, {0.0899, -0.1569},
                               {-0.134, -0.134},   {-0.134, -0.0899}, {-0.067, -0.0899}, {-0.067, 0.2239},
                               {-0.134, 0.2239},   {-0.134, 0.268},  {0.134, 0.268},    {0.134, 0.2239},
                               {0.067, 0.2239},    {0.067, -0.134}};
const Frac kSound[12] = {{-0.3578, -0.134}, {-0.3578, 0.134}, {-0.134, 0.134}, {0.0898, 0.3578},
                         {0.0898, -0.3578}, {-0.134, -0.134}, {0.1781, -0.134}, {0.3578, -0.268},
                         {0.1781, 0},       {0.3578, 0},      {0.1781, 0.134},  {0.3578, 0.268}};
const Frac kMovie[19] = {{-0.3578, -0.183}, {-0.3578, -0.0408}, {-0.3072, -0.0408}, {-0.2941, -0.0572},
                         {-0.281, -0.0572}, {-0.281, 0.1585},   {0.2075, 0.1585},   {0.2075, 0.0833},
                         {0.2843, 0.0833},  {0.3235, 0.1258},   {0.3578, 0.1258},   {0.3578, -0.1373},
                         {0.3235, -0.1373}, {0.2843, -0.1095},  {0.2075, -0.1095},  {0.2075, -0.1373},
                         {0.1764, -0.1683}, {-0.2941, -0.1683}, {-0.3072, -0.183}};
const Frac kEnd[7] = {{0.268, -0.3578}, {0.3578, -0.3578}, {0.3578, 0.3578}, {0.268, 0.3578},
                      {-0.3578, -0.3578}, {0.1781, 0},     {-0.3578, 0.3578}};
const Frac kBeginning[7] = {{-0.3578, -0.3578}, {-0.268, -0.3578}, {-0.268, 0.3578}, {-0.3578, 0.3578},
                            {0.3578, -0.3578},  {-0.1781, 0},      {0.3578, 0.3578}};
const Frac kForward[3] = {{-0.3578, -0.3578}, {0.3578, 0}, {-0.3578, 0.3578}};
const Frac kBack[3] = {{0.3578, -0.3578}, {-0.3578, 0}, {0.3578, 0.3578}};
const Frac kReturn[15] = {{0.3578, -0.1781}, {0.1781, -0.3578}, {0, -0.1781},       {0.0899, -0.1781},
                          {0.0899, 0.0899},  {0, 0.1781},       {-0.0899, 0.1781},  {-0.1781, 0.0899},
                          {-0.1781, -0.1781}, {-0.3578, -0.1781}, {-0.3578, 0.0899}, {-0.0899, 0.3578},
                          {0, 0.3578},       {0.268, 0.0899},   {0.268, -0.1781}};

// How a glyph part is drawn.
enum Call { kPolygon, kEllipse, kPolyline, kFill, kStrokeClosed, kStrokeOpen };

struct GlyphPart {
    int shade;  // the fill's shade (AdjustFillFormat degree); 0 none
    Call call;
    std::vector<int> idx;
};

POINT At(const Frac& f, double dx, double dy)
{
    return {PDShapeRound(f.x * dx), PDShapeRound(f.y * dy)};
}

template <size_t N>
std::vector<POINT> Points(const Frac (&t)[N], double dx, double dy)
{
    std::vector<POINT> out;
    for (const Frac& f : t)
        out.push_back(At(f, dx, dy));
    return out;
}

bool AppendArc(std::vector<POINT>& out, const GemIntArc8& arc)
{
    return PDShapeAppendArc(out, arc.ltx, arc.lty, arc.rbx, arc.rby, {arc.fax, arc.fay}, {arc.sax, arc.say},
                            arc.clockwise != 0);
}

bool AppendFitted(std::vector<POINT>& out, const Frac* t, int n, double dx, double dy, double error)
{
    std::vector<POINT> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back(At(t[i], dx, dy));
    return PDShapeAppendFitted(out, samples, error);
}

int32_t Twice(int32_t a, int32_t b)
{
    const int64_t v = 2 * int64_t(a) - b;
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

}  // namespace

void PDReturnGlyphArcs(double dx, double dy, GemIntArc8 arcs[4])
{
    const std::vector<POINT> A = Points(kReturn, dx, dy);
    arcs[0] = {Twice(A[5].x, A[4].x), Twice(A[4].y, A[5].y), A[4].x, A[5].y, A[4].x, A[4].y, A[5].x, A[5].y, 1};
    arcs[1] = {A[7].x, Twice(A[7].y, A[6].y), Twice(A[6].x, A[7].x), A[6].y, A[6].x, A[6].y, A[7].x, A[7].y, 1};
    arcs[2] = {A[10].x, Twice(A[10].y, A[11].y), Twice(A[11].x, A[10].x), A[11].y,
               A[10].x, A[10].y, A[11].x, A[11].y, 0};
    arcs[3] = {Twice(A[12].x, A[13].x), Twice(A[13].y, A[12].y), A[13].x, A[12].y,
               A[12].x, A[12].y, A[13].x, A[13].y, 0};
}

bool PDActionButtonGlyph(int nType, double dx, double dy, std::vector<POINT>& out)
{
    out.clear();
    switch (nType) {
    case 126: out = Points(kHome, dx, dy); return true;
    case 128: out = Points(kInformation, dx, dy); return true;
    case 129: out = Points(kBack, dx, dy); return true;
    case 130: out = Points(kForward, dx, dy); return true;
    case 131: out = Points(kBeginning, dx, dy); return true;
    case 132: out = Points(kEnd, dx, dy); return true;
    case 134: out = Points(kDocument, dx, dy); return true;
    case 135: out = Points(kSound, dx, dy); return true;
    case 136: out = Points(kMovie, dx, dy); return true;
    case 133: {
        // A0-A3, arcs 1 and 2, A8, A9, arcs 3 and 4, A14.
        const std::vector<POINT> A = Points(kReturn, dx, dy);
        GemIntArc8 arcs[4];
        PDReturnGlyphArcs(dx, dy, arcs);
        out.assign(A.begin(), A.begin() + 4);
        if (!AppendArc(out, arcs[0]) || !AppendArc(out, arcs[1]))
            return false;
        out.push_back(A[8]);
        out.push_back(A[9]);
        if (!AppendArc(out, arcs[2]) || !AppendArc(out, arcs[3]))
            return false;
        out.push_back(A[14]);
        return true;
    }
    case 127: {
        // The question mark's outline: the outer arc, the neck's right
        // flank, its foot, its left flank, the inner arc back to the left;
        // then the dot's two corners. An arc too small to sample adds no
        // points.
        auto Arc = [&](double rx, double top, bool bClockwise, Frac a, Frac b, bool bFromLeft) {
            const int32_t ltx = PDShapeRound(-rx * dx), lty = PDShapeRound(top * dy);
            const int32_t cy = PDShapeRound(-0.1536 * dy);
            const int32_t rbx = Twice(PDShapeRound(0 * dx), ltx), rby = Twice(cy, lty);
            if (!(int64_t(rbx) - ltx > 2 && 2 * (int64_t(cy) - lty) > 2))
                return true;
            const POINT p = bFromLeft ? POINT{ltx, cy} : At(a, dx, dy);
            const POINT q = bFromLeft ? At(b, dx, dy) : POINT{ltx, cy};
            return AppendArc(out, {ltx, lty, rbx, rby, p.x, p.y, q.x, q.y, uint8_t(bClockwise ? 1 : 0)});
        };
        static const Frac kRight[5] = {{0.1471, -0.0131}, {0.1193, -0.0033}, {0.0948, 0}, {0.0686, 0.0163},
                                       {0.0507, 0.0654}};
        static const Frac kLeft[5] = {{-0.0507, 0.0654}, {-0.0458, 0.031}, {-0.018, -0.0359}, {0.0294, -0.0735},
                                      {0.0621, -0.0784}};
        if (!Arc(0.2042, -0.3578, true, {}, {0.1471, -0.0131}, true))
            return false;
        if (!AppendFitted(out, kRight, 5, dx, dy, 4))
            return false;
        out.push_back(At({0.0507, 0.1781}, dx, dy));
        out.push_back(At({-0.0507, 0.1781}, dx, dy));
        if (!AppendFitted(out, kLeft, 5, dx, dy, 16))
            return false;
        if (!Arc(0.1013, -0.2549, false, {0.0621, -0.0784}, {}, false))
            return false;
        out.push_back(At({-0.0768, 0.2042}, dx, dy));
        out.push_back(At({0.0768, 0.3578}, dx, dy));
        return true;
    }
    default: return false;
    }
}

namespace {

// The parts of each glyph in drawing order.
std::vector<GlyphPart> Parts(int nType, size_t nPoints)
{
    static const std::vector<GlyphPart> home = {
        {-3, kFill, {11, 12, 13, 14}},
        {-3, kFill, {2, 3, 8, 9}},
        {-5, kFill, {0, 1, 10}},
        {-5, kFill, {4, 5, 6, 7}},
        {0, kStrokeClosed, {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14}},
        {0, kStrokeOpen, {2, 9}},
        {0, kStrokeOpen, {4, 5, 6, 7}},
        {0, kStrokeOpen, {14, 11}}};
    static const std::vector<GlyphPart> document = {{-3, kFill, {0, 1, 2, 3, 4}},
                                                    {-5, kFill, {3, 4, 5}},
                                                    {0, kStrokeClosed, {0, 1, 2, 3, 4}},
                                                    {0, kStrokeOpen, {4, 5, 3}}};
    static const std::vector<GlyphPart> information = {
        {-5, kEllipse, {0, 1}}, {2, kEllipse, {2, 3}}, {2, kPolygon, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}};
    static const std::vector<GlyphPart> triangle = {{-5, kPolygon, {0, 1, 2}}};
    static const std::vector<GlyphPart> barred = {{-5, kPolygon, {0, 1, 2, 3}}, {-5, kPolygon, {4, 5, 6}}};
    static const std::vector<GlyphPart> sound = {{-5, kPolygon, {0, 1, 2, 3, 4, 5}},
                                                 {0, kPolyline, {6, 7}},
                                                 {0, kPolyline, {8, 9}},
                                                 {0, kPolyline, {10, 11}}};
    switch (nType) {
    case 126: return home;
    case 134: return document;
    case 128: return information;
    case 129:
    case 130: return triangle;
    case 131:
    case 132: return barred;
    case 135: return sound;
    default: break;
    }
    // Movie, Return: one polygon of every point; Help: the outline, then
    // the dot on the last two.
    std::vector<GlyphPart> whole;
    const size_t n = nType == 127 && nPoints >= 2 ? nPoints - 2 : nPoints;
    GlyphPart poly = {-5, kPolygon, {}};
    for (size_t i = 0; i < n; ++i)
        poly.idx.push_back(int(i));
    whole.push_back(poly);
    if (nType == 127 && nPoints >= 2)
        whole.push_back({-5, kEllipse, {int(nPoints - 2), int(nPoints - 1)}});
    return whole;
}

BOOL PlayButton(int nType, HDC hDC, DWORD nDistance, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
                tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                tagPDPptThreeDFormat* p3D, SIZE* pOrgnl)
{
    // The glyph's square frame, stretched with the shape when it was
    // designed on another size (a side of 0 gives no ratio: none).
    double dx = 0, dy = 0;
    if (pOrgnl && pOrgnl->cx != 0 && pOrgnl->cy != 0) {
        const double d = double(std::min(pOrgnl->cx, pOrgnl->cy)) - 2.0 * double(nDistance);
        dx = double(sz.cx) / pOrgnl->cx * d;
        dy = double(sz.cy) / pOrgnl->cy * d;
    } else {
        dx = dy = double(std::min(sz.cx, sz.cy)) - 2.0 * double(nDistance);
    }
    std::vector<POINT> pts;
    if (!PDActionButtonGlyph(nType, dx, dy, pts))
        return 0;
    PDShapePlace(pts.data(), pts.size(), bH, bV, c);
    BOOL result = WindowsPlayBevel(hDC, nDistance, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D, pOrgnl);
    const bool bOwnSteps = nType == 126 || nType == 134;
    const bool bNoFill = PDShapeNoFill(pFill), bNoLine = PDShapeNoLine(pLine);
    int shade = 0;
    tagPDPptFillFormat derived = {};
    for (const GlyphPart& part : Parts(nType, pts.size())) {
        std::vector<POINT> p;
        for (int i : part.idx)
            p.push_back(pts[size_t(i)]);
        const bool bFillStep = part.call != kPolyline && part.call != kStrokeClosed && part.call != kStrokeOpen;
        if (bOwnSteps && ((bFillStep && bNoFill) || (!bFillStep && bNoLine))) {
            result = 0;
            continue;
        }
        if (part.shade != 0 && part.shade != shade) {
            derived = AdjustFillFormat(pFill, part.shade);
            shade = part.shade;
        }
        BOOL r = 0;
        switch (part.call) {
        case kPolygon:
            r = WindowsPlayPolygon(hDC, DWORD(p.size()), p.data(), fRotation, c, pos, sz, bH, bV, &derived, pLine,
                                   pShadow, p3D);
            break;
        case kEllipse:
            r = WindowsPlayEllipse(hDC, {p[0].x, p[0].y, p[1].x, p[1].y}, fRotation, c, pos, sz, bH, bV, &derived,
                                   pLine, pShadow, p3D);
            break;
        case kPolyline:
            r = WindowsPlayPolyline(hDC, DWORD(p.size()), p.data(), fRotation, c, pos, sz, bH, bV, pLine, pShadow,
                                    p3D);
            break;
        case kFill:
            r = FillWindowsPolygon(hDC, p.data(), DWORD(p.size()), pos, sz, &derived, fRotation, &c,
                                   uint8_t(bH ? 1 : 0), uint8_t(bV ? 1 : 0));
            break;
        case kStrokeClosed:
            r = StrokeWindowsPolygon(hDC, p.data(), DWORD(p.size()), pLine, fRotation, &c);
            break;
        case kStrokeOpen:
            r = StrokeWindowsPolyline(hDC, p.data(), DWORD(p.size()), pLine, fRotation, &c);
            break;
        }
        result = (result && r) ? 1 : 0;
    }
    return result;
}

}  // namespace

BOOL WindowsPlayCustom(HDC hDC, DWORD nDistance, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
                       tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                       tagPDPptThreeDFormat* p3D, SIZE* pOrgnl)
{
    return WindowsPlayBevel(hDC, nDistance, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D, pOrgnl);
}

#define PD_ACTION_BUTTON(Name, Type)                                                                               \
    BOOL Name(HDC hDC, DWORD nDistance, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,            \
              tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,                \
              tagPDPptThreeDFormat* p3D, SIZE* pOrgnl)                                                           \
    {                                                                                                            \
        return PDShapeZeroWithoutMemory([&] {                                                                    \
            return PlayButton(Type, hDC, nDistance, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D,       \
                              pOrgnl);                                                                           \
        });                                                                                                      \
    }
PD_ACTION_BUTTON(WindowsPlayHome, 126)
PD_ACTION_BUTTON(WindowsPlayHelp, 127)
PD_ACTION_BUTTON(WindowsPlayInformation, 128)
PD_ACTION_BUTTON(WindowsPlayBackorPrevious, 129)
PD_ACTION_BUTTON(WindowsPlayForwardorNext, 130)
PD_ACTION_BUTTON(WindowsPlayBeginning, 131)
PD_ACTION_BUTTON(WindowsPlayEnd, 132)
PD_ACTION_BUTTON(WindowsPlayReturn, 133)
PD_ACTION_BUTTON(WindowsPlayDocument, 134)
PD_ACTION_BUTTON(WindowsPlaySound, 135)
PD_ACTION_BUTTON(WindowsPlayMovie, 136)
#undef PD_ACTION_BUTTON
