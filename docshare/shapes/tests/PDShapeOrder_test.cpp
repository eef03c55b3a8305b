// The order in which the family's painters lay a shape down, seen through a
// recording double of the renderer's helpers (PDRenderRecorder.cpp): which
// shadow goes under the fill and which over it, where a 3-D preset stops
// the painter, which fill and line records take a step away, and what a
// painter gives back of the records it changes while it draws.
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/shapes/PDShapeActionButtons.h"
#include "docshare/shapes/PDShapeBentArrows.h"
#include "docshare/shapes/PDShapeCurvedArrows.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "docshare/shapes/PDShapeRibbons.h"
#include "docshare/shapes/PDShapeScrolls.h"
#include "docshare/shapes/PDShapeWave.h"
#include "docshare/shapes/tests/PDRenderRecorder.h"
#include "testing/CmAllocationCounter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Shadow records: the extended outer or inner shadow (with a legacy type
// set too, which the plain painters must then ignore), an extended shadow
// of another kind (perspective), the legacy shadow alone, and none.
enum ShadowKind { kOuter, kInner, kPerspective, kLegacy, kNone };

tagPDPptShadowFormat Shadow(ShadowKind k)
{
    tagPDPptShadowFormat s = {};
    s.nType = k == kNone ? -2 : 1;
    s.XMLShadow.valid = k == kOuter || k == kInner || k == kPerspective;
    s.XMLShadow.shadowType = k == kInner ? '1' : k == kPerspective ? '2' : '0';
    return s;
}

// The painters under test on one square (a freeform's list holds one path
// of two sub-paths for the newer documents' forms).
enum Painter { kPolygon, kPolygon2Ex, kPolygonEx, kRectangle, kRoundRect, kRoundRectEx, kFreeform, kFreeformEx,
               kFreeformV2, kFreeformExV2, kRoundCaption, kRoundCaptionEx, kEllipse, kEllipseEx, kArc, kPie,
               kChordEx };

struct Records {
    tagPDPptFillFormat fill = {};
    tagPDPptLineFormat line = {};
    tagPDPptLineFormatEx lineEx = {};
    tagPDPptShadowFormat shadow = {};
    tagPDPptThreeDFormat threeD = {};

    Records()
    {
        fill.nType = 1;
        line.nDashStyle = lineEx.nDashStyle = 1;
        line.fWeight = lineEx.fWeight = 1;
    }
};

std::vector<LONG> g_codes;

void Paint(Painter p, Records& r, std::vector<LONG> codes = {7, 1, 0, 1, 2, 0, 0, 0, 2, 0, 0, 0, 8})
{
    POINT square[] = {{0, 0}, {0, 40}, {40, 40}, {40, 0}};
    std::vector<POINT> list(codes.size(), POINT{10, 10});
    for (size_t i = 4; i + 1 < list.size(); ++i)
        list[i] = square[i % 4];
    g_codes = codes;
    const POINT c = {20, 20}, pos = {0, 0};
    const SIZE size = {40, 40};
    const RECT box = {0, 0, 40, 40};
    PDRenderCalls().clear();
    switch (p) {
    case kPolygon:
        WindowsPlayPolygon(0, 4, square, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        break;
    case kPolygon2Ex:
        WindowsPlayPolygon2Ex(0, 4, square, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx, &r.shadow, &r.threeD);
        break;
    case kPolygonEx:
        WindowsPlayPolygonEx(0, 4, square, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx, &r.shadow, &r.threeD);
        break;
    case kRectangle:
        WindowsPlayRectangle(0, box, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        break;
    case kRoundRect:
        WindowsPlayRoundRectangle(0, box, 8, 8, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        break;
    case kRoundRectEx:
        WindowsPlayRoundRectangleEx(0, box, 8, 8, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx, &r.shadow, &r.threeD);
        break;
    case kFreeform: {
        LONG flat[] = {0, 0, 0, 0};
        WindowsPlayFreeform(0, 4, square, flat, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        break;
    }
    case kFreeformEx: {
        LONG flat[] = {0, 0, 0, 0};
        WindowsPlayFreeformEx(0, 4, square, flat, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx, &r.shadow, &r.threeD);
        break;
    }
    case kFreeformV2:
        WindowsPlayFreeformV2(0, DWORD(list.size()), list.data(), g_codes.data(), 0, c, pos, size, 0, 0, &r.fill,
                              &r.line, &r.shadow, &r.threeD);
        break;
    case kFreeformExV2:
        WindowsPlayFreeformExV2(0, DWORD(list.size()), list.data(), g_codes.data(), 0, c, pos, size, 0, 0, &r.fill,
                                &r.lineEx, &r.shadow, &r.threeD);
        break;
    case kRoundCaption:
        WindowsPlayRoundCaption(0, box, 8, 8, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        break;
    case kRoundCaptionEx:
        WindowsPlayRoundCaptionEx(0, box, 8, 8, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx, &r.shadow, &r.threeD);
        break;
    case kEllipse:
        WindowsPlayEllipse(0, box, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        break;
    case kEllipseEx:
        WindowsPlayEllipseEx(0, box, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx, &r.shadow, &r.threeD);
        break;
    case kArc:
        WindowsPlayArc(0, box, {20, 0}, {40, 20}, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD, 1);
        break;
    case kPie:
        WindowsPlayPie(0, box, {20, 0}, {40, 20}, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        break;
    case kChordEx:
        WindowsPlayChordEx(0, box, {20, 0}, {40, 20}, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx, &r.shadow,
                           &r.threeD);
        break;
    }
}

Names Calls()
{
    Names out;
    for (const tagPDRenderCall& c : PDRenderCalls())
        out.push_back(c.name);
    return out;
}

TEST(PDShapeOrder, ShadowsAroundTheFillAndTheThreeDStop)
{
    const std::string fill = "FillWindowsPolygon", xml = "WindowsRenderPolygonShadow";
    const std::string rgn = "CreatePolygonRegion", ffShadow = "WindowsRenderFreeformShadow";
    const std::string fillRgn = "FillWindowsRegion", line = "StrokeWindowsPolyline", lineEx = "StrokeWindowsPolylineEx";
    struct Case {
        const char* name;
        Painter painter;
        ShadowKind shadow;
        bool threeD;
        Names want;
    } const kCases[] = {
        {"polygon, outer", kPolygon, kOuter, false, {xml, fill, "StrokeWindowsPolygon"}},
        {"polygon, outer, 3-D", kPolygon, kOuter, true, {xml}},
        {"polygon, inner", kPolygon, kInner, false, {fill, xml, "StrokeWindowsPolygon"}},
        {"polygon, inner, 3-D: nothing", kPolygon, kInner, true, {}},
        {"polygon, legacy", kPolygon, kLegacy, false, {"ShadowWindowsPolygon", fill, "StrokeWindowsPolygon"}},
        {"polygon, legacy, 3-D", kPolygon, kLegacy, true, {"ShadowWindowsPolygon"}},
        {"polygon, none", kPolygon, kNone, false, {fill, "StrokeWindowsPolygon"}},
        {"rectangle: the polygon's order", kRectangle, kInner, false, {fill, xml, "StrokeWindowsPolygon"}},
        {"extended polygon, outer: legacy", kPolygon2Ex, kOuter, false,
         {"ShadowWindowsPolygonEx", fill, "StrokeWindowsPolygonEx"}},
        {"extended polygon, inner: legacy under", kPolygon2Ex, kInner, false,
         {"ShadowWindowsPolygonEx", fill, "StrokeWindowsPolygonEx"}},
        {"extended polygon, 3-D", kPolygon2Ex, kInner, true, {"ShadowWindowsPolygonEx"}},
        {"extended polygon, none", kPolygonEx, kNone, false, {fill, "StrokeWindowsPolygonEx"}},
        {"extended polygon (arrows), legacy, 3-D", kPolygonEx, kLegacy, true, {"ShadowWindowsPolygonEx"}},
        {"rounded rectangle, outer", kRoundRect, kOuter, false,
         {"ShadowWindowsRoundRect", "FillWindowsRoundRect", "StrokeWindowsRoundRect"}},
        {"rounded rectangle, inner", kRoundRect, kInner, false,
         {"FillWindowsRoundRect", "ShadowWindowsRoundRect", "StrokeWindowsRoundRect"}},
        {"rounded rectangle, inner, 3-D: nothing", kRoundRect, kInner, true, {}},
        {"rounded rectangle, legacy, 3-D", kRoundRect, kLegacy, true, {"ShadowWindowsRoundRect"}},
        {"extended rounded rectangle, inner: legacy under", kRoundRectEx, kInner, false,
         {"ShadowWindowsRoundRectEx", "FillWindowsRoundRect", "StrokeWindowsRoundRectEx"}},
        {"freeform: legacy only", kFreeform, kOuter, false, {"ShadowWindowsPolygon", fill, line}},
        {"freeform, 3-D", kFreeform, kLegacy, true, {"ShadowWindowsPolygon"}},
        {"freeform, none", kFreeform, kNone, false, {fill, line}},
        {"extended freeform", kFreeformEx, kInner, false, {"ShadowWindowsPolygonEx", fill, lineEx}},
        {"multi-path, outer", kFreeformV2, kOuter, false, {rgn, rgn, ffShadow, fillRgn, line, line}},
        {"multi-path, inner", kFreeformV2, kInner, false, {rgn, rgn, fillRgn, ffShadow, line, line}},
        {"multi-path, legacy: none drawn", kFreeformV2, kLegacy, false, {rgn, rgn, fillRgn, line, line}},
        {"multi-path, outer, 3-D: the shadow alone", kFreeformV2, kOuter, true, {ffShadow}},
        {"multi-path, inner, 3-D: the shadow alone", kFreeformV2, kInner, true, {ffShadow}},
        {"multi-path, legacy, 3-D: nothing", kFreeformV2, kLegacy, true, {}},
        {"extended multi-path: legacy per sub-path, filled at its 8", kFreeformExV2, kOuter, false,
         {"ShadowWindowsPolygonEx", rgn, "ShadowWindowsPolygonEx", rgn, fillRgn, lineEx, lineEx}},
        {"extended multi-path, 3-D", kFreeformExV2, kLegacy, true,
         {"ShadowWindowsPolygonEx", "ShadowWindowsPolygonEx"}},
        {"extended multi-path, none", kFreeformExV2, kNone, false, {rgn, rgn, fillRgn, lineEx, lineEx}},
        // The rounded caption's box takes the legacy shadow alone, under
        // everything.
        {"caption box, legacy", kRoundCaption, kLegacy, false,
         {"ShadowWindowsRoundCaption", "FillWindowsRoundRect", "StrokeWindowsRoundRect"}},
        {"caption box, outer: the legacy type counts, not the extended shadow", kRoundCaption, kOuter, false,
         {"ShadowWindowsRoundCaption", "FillWindowsRoundRect", "StrokeWindowsRoundRect"}},
        {"caption box, legacy, 3-D", kRoundCaption, kLegacy, true, {"ShadowWindowsRoundCaption"}},
        {"caption box, none", kRoundCaption, kNone, false, {"FillWindowsRoundRect", "StrokeWindowsRoundRect"}},
        {"extended caption box, legacy", kRoundCaptionEx, kLegacy, false,
         {"ShadowWindowsRoundCaptionEx", "FillWindowsRoundRect", "StrokeWindowsRoundRectEx"}},
        {"extended caption box, none, 3-D: nothing", kRoundCaptionEx, kNone, true, {}},
        {"ellipse, outer", kEllipse, kOuter, false,
         {"ShadowWindowsEllipse", "FillWindowsEllipse", "StrokeWindowsEllipse"}},
        {"ellipse, inner", kEllipse, kInner, false,
         {"FillWindowsEllipse", "ShadowWindowsEllipse", "StrokeWindowsEllipse"}},
        {"ellipse, perspective: none", kEllipse, kPerspective, false, {"FillWindowsEllipse", "StrokeWindowsEllipse"}},
        {"ellipse, outer, 3-D: the shadow alone", kEllipse, kOuter, true, {"ShadowWindowsEllipse"}},
        {"ellipse, inner, 3-D: nothing", kEllipse, kInner, true, {}},
        {"extended ellipse, inner: legacy under", kEllipseEx, kInner, false,
         {"ShadowWindowsEllipseEx", "FillWindowsEllipse", "StrokeWindowsEllipseEx"}},
        // Arcs, pies and chords: the legacy shadow only, no 3-D stop.
        {"arc, inner: legacy", kArc, kInner, true, {"ShadowWindowsArc", "FillWindowsArc", "StrokeWindowsArc"}},
        {"pie, none", kPie, kNone, false, {"FillWindowsPies", "StrokeWindowsPies"}},
        {"extended chord, outer, 3-D", kChordEx, kOuter, true,
         {"ShadowWindowsChordsEx", "FillWindowsChords", "StrokeWindowsChordsEx"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.shadow = Shadow(c.shadow);
        r.threeD.nPresetThreeDFormat = c.threeD ? 3 : 0;
        Paint(c.painter, r);
        EXPECT_EQ(c.want, Calls());
    }
    // The shadows of a multi-path freeform see which paths hold a region:
    // the inner one, drawn after the fill, sees them too, though each region
    // was destroyed as soon as it was filled.
    for (ShadowKind k : {kOuter, kInner}) {
        SCOPED_TRACE(k == kOuter ? "outer" : "inner");
        Records r;
        r.shadow = Shadow(k);
        Paint(kFreeformV2, r);
        const std::vector<POINT> want = {{1, 2}};
        bool bSeen = false;
        for (const tagPDRenderCall& c : PDRenderCalls()) {
            if (c.name != ffShadow)
                continue;
            bSeen = true;
            ASSERT_EQ(want.size(), c.pts.size());
            EXPECT_EQ(want[0].x, c.pts[0].x);
            EXPECT_EQ(want[0].y, c.pts[0].y);
            EXPECT_EQ(k == kOuter ? 1 : 0, c.nLiveRegions);
        }
        EXPECT_TRUE(bSeen);
    }
}

TEST(PDShapeOrder, FillAndLineRecordsThatTakeAStepAway)
{
    const std::string fill = "FillWindowsPolygon", stroke = "StrokeWindowsPolygon";
    struct Case {
        const char* name;
        Painter painter;
        int32_t fillType, dash, pattern;
        Names want;
    } const kCases[] = {
        {"fill -2", kPolygon, -2, 1, 0, {stroke}},
        {"fill 5", kPolygon, 5, 1, 0, {stroke}},
        {"fill 5, extended", kPolygon2Ex, 5, 1, 0, {"StrokeWindowsPolygonEx"}},
        {"dash -2 with a pattern: stroked", kPolygon, 1, -2, 0, {fill, stroke}},
        {"dash and pattern -2: no outline", kPolygon, 1, -2, -2, {fill}},
        {"dash and pattern -2, rounded rectangle", kRoundRect, 1, -2, -2, {"FillWindowsRoundRect"}},
        {"dash and pattern -2, extended", kRoundRectEx, 5, -2, -2, {}},
        {"freeform, fill -2", kFreeform, -2, 1, 0, {"StrokeWindowsPolyline"}},
        {"freeform, dash and pattern -2", kFreeform, 1, -2, -2, {fill}},
        {"multi-path, fill 5: no regions", kFreeformV2, 5, 1, 0, {"StrokeWindowsPolyline", "StrokeWindowsPolyline"}},
        {"ellipse, fill 5", kEllipse, 5, 1, 0, {"StrokeWindowsEllipse"}},
        {"ellipse, dash -2 with a pattern: stroked", kEllipse, 1, -2, 0, {"FillWindowsEllipse", "StrokeWindowsEllipse"}},
        {"pie, dash and pattern -2", kPie, -2, -2, -2, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.shadow = Shadow(kNone);
        r.fill.nType = c.fillType;
        r.line.nDashStyle = r.lineEx.nDashStyle = c.dash;
        r.line.nPattern = r.lineEx.nPattern = c.pattern;
        Paint(c.painter, r);
        EXPECT_EQ(c.want, Calls());
        // The stroke is given the record's own dash.
        for (const tagPDRenderCall& call : PDRenderCalls()) {
            if (call.name.find("Stroke") == 0) {
                EXPECT_EQ(c.dash, call.nDashStyle);
            }
        }
    }
}

// A path's no-line (entry s + 1) and no-fill (s + 3) entries apply to that
// path only; the records come back as they were given.
TEST(PDShapeOrder, MultiPathEntriesTakeOutlineAndFillOfOnePath)
{
    const std::vector<LONG> codes = {7, 1, 0, 0, 2, 0, 0, 0, 8, 7, 0, 0, 1, 2, 0, 0, 0, 8};
    const std::string rgn = "CreatePolygonRegion", fillRgn = "FillWindowsRegion";
    struct Case {
        const char* name;
        Painter painter;
        int32_t pattern;
        Names want;
    } const kCases[] = {
        // The first path has no fill; the second no outline, which its
        // pattern -2 makes final.
        {"pattern -2", kFreeformV2, -2, {rgn, fillRgn, "StrokeWindowsPolyline"}},
        {"pattern 0: the second path is stroked after all", kFreeformV2, 0,
         {rgn, fillRgn, "StrokeWindowsPolyline", "StrokeWindowsPolyline"}},
        {"extended, pattern -2", kFreeformExV2, -2, {rgn, fillRgn, "StrokeWindowsPolylineEx"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.shadow = Shadow(kNone);
        r.line.nPattern = r.lineEx.nPattern = c.pattern;
        Paint(c.painter, r, codes);
        EXPECT_EQ(c.want, Calls());
        // The region is made with the second path's own fill.
        for (const tagPDRenderCall& call : PDRenderCalls()) {
            if (call.name == rgn) {
                EXPECT_EQ(1, call.nFillType);
            }
        }
        EXPECT_EQ(1, r.fill.nType);
        EXPECT_EQ(1, r.line.nDashStyle);
        EXPECT_EQ(1, r.lineEx.nDashStyle);
    }
}

// A flipped multi-path freeform is mirrored about its centre before it is
// flattened; the extended one is stroked as given, whatever its flips.
TEST(PDShapeOrder, FlippedMultiPathFreeform)
{
    std::vector<LONG> codes = {7, 1, 0, 1, 0, 0, 0, 8};
    const POINT c = {20, 20}, pos = {0, 0};
    const SIZE size = {40, 40};
    const std::vector<POINT> given = {{0, 0}, {30, 0}, {30, 10}};
    struct Case {
        bool bEx;
        BOOL bH, bV;
    } const kCases[] = {{false, 1, 0}, {false, 0, 1}, {false, 1, 1}, {true, 1, 0}, {true, 0, 1}, {true, 1, 1}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(std::string(k.bEx ? "extended" : "plain") + " h" + std::to_string(k.bH) + " v" +
                     std::to_string(k.bV));
        std::vector<POINT> list(4, POINT{10, 10});
        list.insert(list.end(), given.begin(), given.end());
        list.push_back({10, 10});
        Records r;
        r.shadow = Shadow(kNone);
        PDRenderCalls().clear();
        if (k.bEx)
            WindowsPlayFreeformExV2(0, DWORD(list.size()), list.data(), codes.data(), 0, c, pos, size, k.bH, k.bV,
                                    &r.fill, &r.lineEx, &r.shadow, &r.threeD);
        else
            WindowsPlayFreeformV2(0, DWORD(list.size()), list.data(), codes.data(), 0, c, pos, size, k.bH, k.bV,
                                  &r.fill, &r.line, &r.shadow, &r.threeD);
        std::vector<POINT> want = given;
        for (POINT& p : want) {
            if (!k.bEx && k.bH)
                p.x = 2 * c.x - p.x;
            if (!k.bEx && k.bV)
                p.y = 2 * c.y - p.y;
        }
        // The extended flattening closes on the first point.
        if (k.bEx)
            want.push_back(want.front());
        const tagPDRenderCall* stroke = nullptr;
        for (const tagPDRenderCall& call : PDRenderCalls())
            if (call.name.find("StrokeWindowsPolyline") == 0)
                stroke = &call;
        ASSERT_NE(stroke, nullptr);
        ASSERT_EQ(stroke->pts.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(stroke->pts[i].x, want[i].x) << i;
            EXPECT_EQ(stroke->pts[i].y, want[i].y) << i;
        }
    }
}

// The measure strokes its guides without arrowheads and its dimension line
// (the last pair of points) with the record's own, which it then gives back.
TEST(PDShapeOrder, MeasureArrowheadsOnTheDimensionLineOnly)
{
    POINT pts[6] = {{0, -10}, {0, 20}, {100, 20}, {100, -10}, {0, 0}, {100, 0}};
    for (bool bEx : {false, true}) {
        SCOPED_TRACE(bEx ? "extended" : "plain");
        tagPDPptLineFormat line = {};
        tagPDPptLineFormatEx lineEx = {};
        line.nDashStyle = lineEx.nDashStyle = 1;
        line.nBeginArrowheadStyle = lineEx.nBeginArrowheadStyle = 2;
        line.nEndArrowheadStyle = lineEx.nEndArrowheadStyle = 3;
        tagPDPptThreeDFormat flat = {};
        PDRenderCalls().clear();
        if (bEx)
            WindowsPlayMeasureEx(0, 6, pts, 0, {50, 5}, {0, 0}, {100, 30}, 0, 0, &lineEx, nullptr, &flat);
        else
            WindowsPlayMeasure(0, 6, pts, 0, {50, 5}, {0, 0}, {100, 30}, 0, 0, &line, nullptr, &flat);
        const std::vector<tagPDRenderCall>& calls = PDRenderCalls();
        ASSERT_EQ(3u, calls.size());
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(bEx ? "StrokeWindowsPolylineEx" : "StrokeWindowsPolyline", calls[i].name);
            EXPECT_EQ(2u, calls[i].nPoints);
            EXPECT_EQ(i == 2 ? 2 : -2, calls[i].nBeginArrowhead) << i;
            EXPECT_EQ(i == 2 ? 3 : -2, calls[i].nEndArrowhead) << i;
        }
        EXPECT_EQ(2, bEx ? lineEx.nBeginArrowheadStyle : line.nBeginArrowheadStyle);
        EXPECT_EQ(3, bEx ? lineEx.nEndArrowheadStyle : line.nEndArrowheadStyle);
    }
}

}  // namespace

// The curved arrows lay their two bands in their own orders (the left
// arrow both shadows first); the right and left arrows take an outer
// extended shadow and draw no inner one, the up and down arrows only ever
// the legacy one. The back band's fill is the shaded record; no fill (5)
// fills neither band, no line strokes neither.
TEST(PDShapeOrder, CurvedArrowBands)
{
    const std::string legacy = "ShadowWindowsPolygon", xml = "WindowsRenderPolygonShadow";
    const std::string shade = "AdjustFillFormat", fill = "FillWindowsPolygon", line = "StrokeWindowsPolyline";
    struct Case {
        const char* name;
        int type;
        ShadowKind shadow;
        int32_t fillType;
        bool bNoLine;
        Names want;
    } const kCases[] = {
        {"right: back band, then front", 45, kLegacy, 1, false, {legacy, shade, fill, line, legacy, fill, line}},
        {"right, outer extended", 45, kOuter, 1, false, {xml, shade, fill, line, xml, fill, line}},
        {"right, inner extended: no shadow", 45, kInner, 1, false, {shade, fill, line, fill, line}},
        {"left: both shadows first", 46, kOuter, 1, false, {xml, xml, fill, line, shade, fill, line}},
        {"up: front band, then back; legacy", 47, kOuter, 1, false, {legacy, fill, line, legacy, shade, fill, line}},
        {"down: back, then front; legacy", 48, kInner, 1, false, {legacy, shade, fill, line, legacy, fill, line}},
        {"right, no fill", 45, kNone, 5, false, {line, line}},
        {"down, no line", 48, kNone, 1, true, {shade, fill, fill}},
        {"circular arrow: legacy shadow, fill, outline", 60, kOuter, 1, false, {legacy, fill, line}},
        {"circular arrow, no shadow, no line", 60, kNone, 1, true, {fill}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.shadow = Shadow(c.shadow);
        r.fill.nType = c.fillType;
        if (c.bNoLine)
            r.line.nDashStyle = r.line.nPattern = -2;
        float adj[3] = {0.6f, 0.9f, 0.667f};
        if (c.type == 60)
            adj[0] = 180, adj[1] = 0, adj[2] = 0.25f;
        const POINT ctr = {5000, 4500}, pos = {1000, 2000};
        const SIZE size = {8000, 5000};
        PDRenderCalls().clear();
        const auto play = c.type == 45   ? WindowsPlayCurvedRightArrow
                          : c.type == 46 ? WindowsPlayCurvedLeftArrow
                          : c.type == 47 ? WindowsPlayCurvedUpArrow
                          : c.type == 48 ? WindowsPlayCurvedDownArrow
                                         : WindowsPlayCircularArrowCallout;
        EXPECT_EQ(1, play(0, 3, adj, 0, ctr, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
        EXPECT_EQ(c.want, Calls());
        // The circular arrow's list: every point, the head's included.
        for (const tagPDRenderCall& call : PDRenderCalls()) {
            if (call.name == fill && c.type == 60) {
                EXPECT_EQ(2u * 624 + 5, call.nPoints);
            }
        }
    }
}

// Under the flips the curved and circular arrows' points are mirrored about
// the box's middle (5000, 4500); the circular arrow's shadow and fill take
// the box widened to the head, that of the unmirrored head, whichever way
// the shape is flipped.
TEST(PDShapeOrder, CurvedArrowsUnderFlips)
{
    const POINT ctr = {5000, 4500}, pos = {1000, 2000};
    const SIZE size = {8000, 5000};
    auto Mirrored = [](std::vector<POINT> p, bool bH, bool bV) {
        for (POINT& q : p) {
            q.x = bH ? 10000 - q.x : q.x;
            q.y = bV ? 9000 - q.y : q.y;
        }
        return p;
    };
    auto Same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](POINT x, POINT y) { return x.x == y.x && x.y == y.y; });
    };
    for (int flips = 0; flips < 4; ++flips) {
        const bool bH = flips & 1, bV = flips >> 1;
        SCOPED_TRACE(flips);
        Records r;
        r.shadow = Shadow(kLegacy);
        float circ[3] = {180, 0, 0.25f};
        std::vector<POINT> outline;
        tagPDRect box = {};
        ASSERT_TRUE(PDCircularArrowOutline(pos, size, circ, false, outline, &box, nullptr));
        ASSERT_EQ(std::make_tuple(1000, 2000, 10000, 7000), std::make_tuple(box.left, box.top, box.right, box.bottom));
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayCircularArrowCallout(0, 3, circ, 0, ctr, pos, size, bH, bV, &r.fill, &r.line,
                                                     &r.shadow, &r.threeD));
        ASSERT_EQ((Names{"ShadowWindowsPolygon", "FillWindowsPolygon", "StrokeWindowsPolyline"}), Calls());
        for (size_t i = 0; i < 2; ++i) {
            const tagPDRenderCall& call = PDRenderCalls()[i];
            EXPECT_EQ(std::make_tuple(1000, 2000, 9000, 5000),
                      std::make_tuple(call.pos.x, call.pos.y, call.size.cx, call.size.cy))
                << call.name;
            EXPECT_TRUE(Same(Mirrored(outline, bH, bV), call.pts)) << call.name;
        }

        float adj[3] = {0.6f, 0.9f, 0.667f};
        for (int type = 45; type <= 48; ++type) {
            SCOPED_TRACE(type);
            tagPDCurvedArrowMeasures m = {};
            tagPDCurvedBand front = {}, back = {};
            ASSERT_TRUE(PDCurvedArrowMeasures(type, pos, size, adj, &m));
            ASSERT_TRUE(PDCurvedArrowBands(type, pos, size, m, &front, &back));
            std::vector<POINT> f, b;
            ASSERT_TRUE(PDCurvedBandPoints(front, f));
            ASSERT_TRUE(PDCurvedBandPoints(back, b));
            const auto play = type == 45   ? WindowsPlayCurvedRightArrow
                              : type == 46 ? WindowsPlayCurvedLeftArrow
                              : type == 47 ? WindowsPlayCurvedUpArrow
                                           : WindowsPlayCurvedDownArrow;
            PDRenderCalls().clear();
            EXPECT_EQ(1, play(0, 3, adj, 0, ctr, pos, size, bH, bV, &r.fill, &r.line, &r.shadow, &r.threeD));
            int nFills = 0;
            for (const tagPDRenderCall& call : PDRenderCalls()) {
                if (call.name != "FillWindowsPolygon")
                    continue;
                ++nFills;
                EXPECT_TRUE(Same(Mirrored(f, bH, bV), call.pts) || Same(Mirrored(b, bH, bV), call.pts));
            }
            EXPECT_EQ(2, nFills);
        }
    }
}

// The striped right arrow: an outer extended shadow under, an inner one
// over the fill, a legacy one not at all; the stripes and the body fill as
// one region and are outlined one by one; no fill still strokes and
// answers 0, no line answers 0 before any stroke.
TEST(PDShapeOrder, StripedArrowStripesAndBody)
{
    const std::string xml = "WindowsRenderPolygonShadow", rgn = "CreatePDPolygonRgn", fill = "FillWindowsRegion";
    const std::string line = "StrokeWindowsPolygon";
    struct Case {
        const char* name;
        ShadowKind shadow;
        int32_t fillType;
        bool bNoLine;
        BOOL result;
        Names want;
    } const kCases[] = {
        {"outer", kOuter, 1, false, 1, {xml, xml, xml, rgn, rgn, rgn, fill, line, line, line}},
        {"inner", kInner, 1, false, 1, {rgn, rgn, rgn, fill, xml, xml, xml, line, line, line}},
        {"another extended kind: no shadow", kPerspective, 1, false, 1, {rgn, rgn, rgn, fill, line, line, line}},
        {"legacy: no shadow", kLegacy, 1, false, 1, {rgn, rgn, rgn, fill, line, line, line}},
        {"no fill", kNone, -2, false, 0, {line, line, line}},
        {"no line", kOuter, 1, true, 0, {xml, xml, xml, rgn, rgn, rgn, fill}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.shadow = Shadow(c.shadow);
        r.fill.nType = c.fillType;
        if (c.bNoLine)
            r.line.nDashStyle = r.line.nPattern = -2;
        float adj[2] = {0.5f, 0.25f};
        PDRenderCalls().clear();
        EXPECT_EQ(c.result, WindowsPlayStripedRightArrow(0, 2, adj, 0, {5000, 4500}, {1000, 2000}, {8000, 5000}, 0, 0,
                                                         &r.fill, &r.line, &r.shadow, &r.threeD, 0));
        EXPECT_EQ(c.want, Calls());
        std::vector<DWORD> counts;
        for (const tagPDRenderCall& call : PDRenderCalls())
            if (call.name == line)
                counts.push_back(call.nPoints);
        if (!c.bNoLine) {
            EXPECT_EQ((std::vector<DWORD>{4, 4, 7}), counts);
        }
    }
}

// What the corner shapes answer: 1 only when the fill and every stroke were
// drawn (a skipped step counts as 0). Square corners (a size below 3) fill
// the double shapes' box; the single shapes then have no fill, so 0.
TEST(PDShapeOrder, CornerShapesAnswers)
{
    const std::string fill = "FillWindowsPolygon", line = "StrokeWindowsPolyline";
    enum Kind { kDoubleBracket, kDoubleBrace, kSingleBracket, kSingleBrace };
    struct Case {
        const char* name;
        Kind kind;
        DWORD ew;
        int32_t fillType;
        bool bNoLine;
        BOOL result;
        Names want;
    } const kCases[] = {
        {"double bracket, square", kDoubleBracket, 2, 1, false, 1, {fill, line, line}},
        {"double bracket, square, no line", kDoubleBracket, 2, 1, true, 0, {fill}},
        {"double bracket, square, no fill", kDoubleBracket, 2, 5, false, 0, {line, line}},
        {"double bracket", kDoubleBracket, 20, 1, false, 1, {fill, line, line}},
        {"double brace, no fill", kDoubleBrace, 20, -2, false, 0, {line, line}},
        {"single bracket, square: stroked, no fill", kSingleBracket, 2, 1, false, 0, {line}},
        {"single bracket", kSingleBracket, 20, 1, false, 1, {fill, line}},
        {"single brace, square: stroked, no fill", kSingleBrace, 2, 1, false, 0, {line}},
        {"single brace, no line", kSingleBrace, 20, 1, true, 0, {fill}},
        {"single brace", kSingleBrace, 20, 1, false, 1, {fill, line}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Records r;
        r.fill.nType = c.fillType;
        if (c.bNoLine)
            r.line.nDashStyle = r.line.nPattern = -2;
        const POINT centre = {100, 80}, pos = {20, 30};
        const SIZE size = {160, 100};
        PDRenderCalls().clear();
        BOOL result = 0;
        switch (c.kind) {
        case kDoubleBracket:
            result = WindowsPlayDoubleBracket(0, c.ew, c.ew, 0, centre, pos, size, 0, 0, &r.fill, &r.line, &r.shadow,
                                              &r.threeD);
            break;
        case kDoubleBrace:
            result = WindowsPlayDoubleBrace(0, c.ew, c.ew, 0, centre, pos, size, 0, 0, &r.fill, &r.line, &r.shadow,
                                            &r.threeD);
            break;
        case kSingleBracket:
            result = WindowsPlaySingleBracket(0, c.ew, c.ew, 0, centre, pos, size, 0, 0, &r.fill, &r.line, &r.shadow,
                                              &r.threeD);
            break;
        case kSingleBrace:
            result = WindowsPlaySingleBrace(0, c.ew, c.ew, 40, 0, centre, pos, size, 0, 0, &r.fill, &r.line,
                                            &r.shadow, &r.threeD);
            break;
        }
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.want, Calls());
    }
    // Corner sizes far past any box are held where the corner arithmetic
    // stays within 32 bits.
    Records r;
    EXPECT_EQ(1, WindowsPlayDoubleBrace(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0, &r.fill,
                                        &r.line, &r.shadow, &r.threeD));
    EXPECT_EQ(1, WindowsPlaySingleBrace(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0,
                                        &r.fill, &r.line, &r.shadow, &r.threeD));
    // So is a point height past any box, either way, with either flip.
    for (DWORD nHeight : {0x7FFFFFFFu, 0x80000000u})
        for (BOOL bV : {0, 1}) {
            SCOPED_TRACE(testing::Message() << nHeight << " " << bV);
            EXPECT_EQ(1, WindowsPlaySingleBrace(0, 20, 20, nHeight, 0, {20, 20}, {0, 0}, {40, 40}, 0, bV, &r.fill,
                                                &r.line, &r.shadow, &r.threeD));
        }
}

// The no symbol and the moon in a 100 x 100 box centred on (50, 50).
TEST(PDShapeOrder, NoSymbolAndMoon)
{
    const POINT c = {50, 50}, pos = {0, 0};
    const SIZE size = {100, 100};
    auto PlayNoSymbol = [&](float a0, Records& r, BOOL* pResult, BOOL bH = 0, BOOL bV = 0) {
        tagPDRect outer = {}, inner = {};
        float angle = 0;
        GetAdjNoSymbol({0, 0, 100, 100}, 1, &a0, uint8_t(bH), uint8_t(bV), &outer, &inner, &angle);
        PDRenderCalls().clear();
        *pResult = WindowsPlayNoSymbol(0, {outer.left, outer.top, outer.right, outer.bottom},
                                       {inner.left, inner.top, inner.right, inner.bottom}, angle, 0, c, pos, size, bH,
                                       bV, &r.fill, &r.line, &r.shadow, &r.threeD, a0);
    };
    using Ends = std::vector<std::vector<std::pair<LONG, LONG>>>;
    auto ChordEnds = [] {
        Ends out;
        for (const tagPDRenderCall& call : PDRenderCalls())
            if (call.name == "StrokeWindowsChords")
                out.push_back({{call.pts[0].x, call.pts[0].y}, {call.pts[1].x, call.pts[1].y}});
        return out;
    };
    const std::string ellipse = "StrokeWindowsEllipse", chord = "StrokeWindowsChords";
    // A thick ring is a disc with a small ring in its middle third; its bar
    // (17 either side of the diagonal) passes beside the inner ellipse of
    // radius 16, which the disc does not need. The stroke routine decides
    // about a record without a line.
    for (bool bNoLine : {false, true}) {
        Records r;
        if (bNoLine)
            r.line.nDashStyle = r.line.nPattern = -2;
        BOOL result = 0;
        PlayNoSymbol(0.34f, r, &result);
        EXPECT_EQ(1, result) << bNoLine;
        EXPECT_EQ((Names{"CreatePDEllipticRgn", "FillWindowsRegion", ellipse, ellipse}), Calls()) << bNoLine;
        // A disc whose region cannot be made is a failure: nothing stroked.
        PDRenderEllipticRgnFails() = true;
        PlayNoSymbol(0.34f, r, &result);
        PDRenderEllipticRgnFails() = false;
        EXPECT_EQ(0, result) << bNoLine;
        EXPECT_EQ((Names{"CreatePDEllipticRgn"}), Calls()) << bNoLine;
    }
    // The thin form cuts two chords off the inner ellipse (radius 25) along
    // the bar's edges, 25 / 2 = 12 whole pixels either side of the diagonal.
    Records r;
    BOOL result = 0;
    PlayNoSymbol(0.25f, r, &result);
    EXPECT_EQ(1, result);
    EXPECT_EQ((Names{"CreatePDEllipticRgn", "CreatePDChordRgn", "CreatePDChordRgn", "FillWindowsRegion", ellipse,
                     chord, chord}),
              Calls());
    // (Edges 12.5 off the diagonal would cut them at (56, 74) and (26, 44).)
    const Ends wantEnds = {{{58, 74}, {26, 42}}, {{42, 26}, {74, 58}}};
    EXPECT_EQ(wantEnds, ChordEnds());
    // One flip: the bar runs from the top-right corner down to the
    // bottom-left (the x ends exchanged), its crossings ordered from that
    // top end (A1 (58, 26), A2 (26, 58); B1 (74, 42), B2 (42, 74)), and the
    // angle of 45 cuts chord A from A1 to A2 and chord B from B2 to B1.
    // Both flips draw as none.
    const struct {
        BOOL bH, bV;
        Ends want;
    } kFlips[] = {{1, 0, {{{58, 26}, {26, 58}}, {{42, 74}, {74, 42}}}},
                  {0, 1, {{{58, 26}, {26, 58}}, {{42, 74}, {74, 42}}}},
                  {1, 1, wantEnds}};
    for (const auto& f : kFlips) {
        PlayNoSymbol(0.25f, r, &result, f.bH, f.bV);
        EXPECT_EQ(1, result);
        EXPECT_EQ(f.want, ChordEnds()) << f.bH << f.bV;
    }
    // A ring of exactly a third is still the thin form.
    PlayNoSymbol(0.3333f, r, &result);
    EXPECT_EQ(1, result);
    EXPECT_EQ((Names{"CreatePDEllipticRgn", "CreatePDChordRgn", "CreatePDChordRgn", "FillWindowsRegion", ellipse,
                     chord, chord}),
              Calls());
    // A thin ring whose bar misses the inner ellipse has no chord to cut.
    PDRenderCalls().clear();
    EXPECT_EQ(0, WindowsPlayNoSymbol(0, {0, 0, 100, 100}, {45, 45, 55, 55}, 135.0f, 0, c, pos, size, 0, 0, &r.fill,
                                     &r.line, &r.shadow, &r.threeD, 0.1f));
    EXPECT_TRUE(PDRenderCalls().empty());

    // A moon of no thickness is its outer arc drawn there and back.
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayMoon(0, 0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
    EXPECT_EQ((Names{"ShadowWindowsPolygon", "FillWindowsPolygon", "StrokeWindowsPolygon"}), Calls());
    // A thickness past any box is held where the inner arc's box stays
    // within 32 bits; the moon is still drawn.
    for (DWORD nLength : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(nLength);
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayMoon(0, nLength, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
        EXPECT_EQ((Names{"ShadowWindowsPolygon", "FillWindowsPolygon", "StrokeWindowsPolygon"}), Calls());
    }
}

// The donut, the smiley face and the thick no symbol on a box of no width
// are drawn (a degenerate ring, face or disc, result 1); on the rectangle a
// builder leaves unset (no adjust values) they draw nothing and fail.
TEST(PDShapeOrder, RingAndFaceOfNoWidth)
{
    const POINT c = {10, 40}, pos = {10, 0}, none = {0, 0};
    const SIZE size = {0, 80};
    const RECT thin = {10, 0, 10, 80}, unset = {0, 0, 0, 0};
    Records r;
    const std::function<BOOL(RECT)> painters[] = {
        [&](RECT b) {
            return WindowsPlayDonut(0, b, b, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD);
        },
        [&](RECT b) {
            return WindowsPlaySmileyFace(0, b, b, b, b, none, none, 0, c, pos, size, 0, 0, &r.fill, &r.line,
                                         &r.shadow, &r.threeD);
        },
        [&](RECT b) {
            return WindowsPlayNoSymbol(0, b, b, 135.0f, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD,
                                       0.4f);
        },
    };
    for (size_t k = 0; k < std::size(painters); ++k) {
        PDRenderCalls().clear();
        EXPECT_EQ(1, painters[k](thin)) << k;
        EXPECT_FALSE(PDRenderCalls().empty()) << k;
        PDRenderCalls().clear();
        EXPECT_EQ(0, painters[k](unset)) << k;
        EXPECT_TRUE(PDRenderCalls().empty()) << k;
    }
}

// Flowchart symbols about the centre (0, 0) of a 100 x 60 box: which inner
// strokes take the shadow, the delay's half ellipse, the summing
// junction's lines ending inside its ellipse; the punched tape on a tiny
// box.
TEST(PDShapeOrder, FlowchartSymbols)
{
    const POINT c = {0, 0}, pos = {-50, -30};
    const SIZE size = {100, 60};
    auto Shadows = [] {
        int n = 0;
        for (const tagPDRenderCall& call : PDRenderCalls())
            n += call.name.find("Shadow") != std::string::npos;
        return n;
    };
    Records r;
    r.shadow = Shadow(kOuter);
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayPredefinedProcess(0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
    EXPECT_EQ(1, Shadows()) << "the outline's shadow alone";
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayInternalStorage(0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
    EXPECT_EQ(3, Shadows()) << "the outline's and both inner lines'";

    r.shadow = Shadow(kNone);
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayDelay(0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
    ASSERT_FALSE(PDRenderCalls().empty());
    const std::vector<POINT>& delay = PDRenderCalls()[0].pts;
    ASSERT_GE(delay.size(), 4u);
    const std::vector<std::pair<LONG, LONG>> ends = {{delay.front().x, delay.front().y},
                                                     {delay[delay.size() - 3].x, delay[delay.size() - 3].y},
                                                     {delay[delay.size() - 2].x, delay[delay.size() - 2].y},
                                                     {delay.back().x, delay.back().y}};
    EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{0, -30}, {0, 30}, {-50, 30}, {-50, -30}}), ends);
    EXPECT_NE(delay.end(), std::find_if(delay.begin(), delay.end(), [](const POINT& q) { return q.x == 50; }));

    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlaySummingJunction(0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
    std::vector<std::pair<LONG, LONG>> lines;
    for (const tagPDRenderCall& call : PDRenderCalls())
        if (call.name == "StrokeWindowsPolyline")
            for (const POINT& q : call.pts)
                lines.push_back({q.x, q.y});
    EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{-35, -21}, {35, 21}, {-35, 21}, {35, -21}}), lines);

    // A punched tape on a tiny box opens its arc boxes by a pixel: two
    // pixels high, its waves still reach a row above and below the box; of
    // no width, its arcs still bulge a pixel to the right and down to the
    // bottom. The outline's bounds, {left, top, right, bottom}.
    const struct {
        SIZE sz;
        std::vector<LONG> bounds;
    } kTapes[] = {{{40, 2}, {-20, -2, 20, 2}}, {{0, 40}, {0, -16, 1, 20}}};
    for (const auto& t : kTapes) {
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayPunchedTape(0, 0, c, {-t.sz.cx / 2, -t.sz.cy / 2}, t.sz, 0, 0, &r.fill, &r.line,
                                            &r.shadow, &r.threeD));
        ASSERT_FALSE(PDRenderCalls().empty());
        const std::vector<POINT>& tape = PDRenderCalls()[0].pts;
        ASSERT_FALSE(tape.empty());
        std::vector<LONG> bounds = {tape[0].x, tape[0].y, tape[0].x, tape[0].y};
        for (const POINT& q : tape)
            bounds = {std::min(bounds[0], q.x), std::min(bounds[1], q.y), std::max(bounds[2], q.x),
                      std::max(bounds[3], q.y)};
        EXPECT_EQ(t.bounds, bounds) << t.sz.cx << " x " << t.sz.cy;
    }
}

// The braces' outlines as the painters lay them down, against pycairo
// drawing the same braces from their corner ellipses
// (brace_outline_cairo.py): the double brace's curls as wide as the corner
// ellipse, the single brace's lower curl ending the ellipse's height and
// half below the point (half only in newer documents), flipped either way
// and with odd corner sizes, where halving and doubling would lose a pixel.
TEST(PDShapeOrder, BraceOutlinesMatchCairoArcs)
{
    constexpr int kDouble = 27, kSingle = 31, kSingleXml = 131;
    struct Case {
        int kind;
        DWORD ew, eh, height;
        POINT pos;
        SIZE size;
        BOOL bH, bV;
    } const kCases[] = {
        {kDouble, 31, 21, 0, {20, 30}, {160, 120}, 0, 0},
        {kDouble, 31, 21, 0, {20, 30}, {160, 120}, 1, 1},
        {kDouble, 45, 33, 0, {10, 10}, {201, 151}, 0, 1},
        {kSingle, 40, 21, 50, {20, 20}, {40, 160}, 0, 0},
        {kSingle, 40, 21, 50, {20, 20}, {40, 160}, 0, 1},
        {kSingle, 40, 21, 50, {20, 20}, {40, 160}, 1, 0},
        {kSingle, 31, 33, 70, {5, 15}, {41, 181}, 0, 0},
        {kSingleXml, 40, 21, 50, {20, 20}, {40, 160}, 0, 0},
        {kSingleXml, 40, 21, 50, {20, 20}, {40, 160}, 1, 1},
    };
    auto list = [](const std::vector<POINT>& pts) {
        std::string s;
        for (const POINT& p : pts)
            s += (s.empty() ? "" : ",") + std::to_string(p.x) + "," + std::to_string(p.y);
        return s;
    };
    std::string args;
    for (const Case& c : kCases) {
        Records r;
        const POINT centre = {c.pos.x + c.size.cx / 2, c.pos.y + c.size.cy / 2};
        PDRenderCalls().clear();
        if (c.kind == kDouble)
            WindowsPlayDoubleBrace(0, c.ew, c.eh, 0, centre, c.pos, c.size, c.bH, c.bV, &r.fill, &r.line, &r.shadow,
                                   &r.threeD);
        else
            (c.kind == kSingle ? WindowsPlaySingleBrace : WindowsPlaySingleBraceXML)(
                0, c.ew, c.eh, c.height, 0, centre, c.pos, c.size, c.bH, c.bV, &r.fill, &r.line, &r.shadow,
                &r.threeD);
        std::string arg = std::to_string(c.kind);
        for (long v : {long(c.ew), long(c.eh), long(c.height), long(c.pos.x), long(c.pos.y), long(c.size.cx),
                       long(c.size.cy), long(centre.x), long(centre.y), long(c.bH), long(c.bV)})
            arg += "," + std::to_string(v);
        int strokes = 0;
        for (const tagPDRenderCall& call : PDRenderCalls()) {
            if (call.name == "FillWindowsPolygon")
                arg += ";fill:" + list(call.pts);
            if (call.name == "StrokeWindowsPolyline") {
                arg += ";stroke:" + list(call.pts);
                ++strokes;
            }
        }
        EXPECT_EQ(c.kind == kDouble ? 2 : 1, strokes) << arg.substr(0, arg.find(';'));
        args += " '" + arg + "'";
    }
    std::string out;
    EXPECT_EQ(0, RunPython("brace_outline_cairo.py", args, &out)) << out;
    std::printf("%s", out.c_str());
}

// The waves: the legacy shadow (an extended one is not consulted), the
// fill and the outline, each over all 2n + 1 points.
TEST(PDShapeOrder, WaveShadowFillOutline)
{
    for (ShadowKind k : {kLegacy, kOuter, kNone}) {
        Records r;
        r.shadow = Shadow(k);
        float adj[2] = {0.1f, 0.5f};
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayDoubleWave(0, 2, adj, 0, {100, 50}, {0, 0}, {200, 100}, 0, 0, &r.fill, &r.line,
                                           &r.shadow, &r.threeD));
        const Names want = k == kNone ? Names{"FillWindowsPolygon", "StrokeWindowsPolyline"}
                                      : Names{"ShadowWindowsPolygon", "FillWindowsPolygon", "StrokeWindowsPolyline"};
        EXPECT_EQ(want, Calls()) << k;
        for (const tagPDRenderCall& call : PDRenderCalls())
            EXPECT_EQ(401u, call.nPoints) << call.name;
    }
}

// Action buttons at D = 1 000 000 about the origin: the bevel first, then
// the glyph. Home and Document fill and stroke their parts themselves (all
// fills first; a skipped step answers 0); the other glyphs go through the
// shape painters. The points reach the helpers placed on the centre.
TEST(PDShapeOrder, ActionButtonGlyphs)
{
    const POINT c = {0, 0}, pos = {-500000, -500000};
    const SIZE size = {1000000, 1000000};
    auto Glyph = [&](BOOL (*play)(HDC, DWORD, float, POINT, POINT, SIZE, BOOL, BOOL, tagPDPptFillFormat*,
                                  tagPDPptLineFormat*, tagPDPptShadowFormat*, tagPDPptThreeDFormat*, SIZE*),
                     Records& r, BOOL* pResult) {
        PDRenderCalls().clear();
        WindowsPlayBevel(0, 0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD, nullptr);
        const size_t nBevel = PDRenderCalls().size();
        PDRenderCalls().clear();
        *pResult = play(0, 0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD, nullptr);
        std::vector<tagPDRenderCall> glyph(PDRenderCalls().begin() + std::ptrdiff_t(nBevel), PDRenderCalls().end());
        return glyph;
    };
    Records r;
    r.shadow = Shadow(kNone);
    BOOL result = 0;
    std::vector<tagPDRenderCall> g = Glyph(WindowsPlayHome, r, &result);
    Names names;
    for (const tagPDRenderCall& call : g)
        names.push_back(call.name);
    const std::string shade = "AdjustFillFormat", fill = "FillWindowsPolygon";
    EXPECT_EQ((Names{shade, fill, fill, shade, fill, fill, "StrokeWindowsPolygon", "StrokeWindowsPolyline",
                     "StrokeWindowsPolyline", "StrokeWindowsPolyline"}),
              names);
    EXPECT_EQ(1, result);
    ASSERT_EQ(11u, g[6].pts.size());
    EXPECT_EQ(0, g[6].pts[0].x);
    EXPECT_EQ(-357800, g[6].pts[0].y);

    g = Glyph(WindowsPlayForwardorNext, r, &result);
    ASSERT_FALSE(g.empty());
    const auto tri = std::find_if(g.begin(), g.end(), [&](const tagPDRenderCall& x) { return x.name == fill; });
    ASSERT_NE(g.end(), tri);
    ASSERT_EQ(3u, tri->pts.size());
    EXPECT_EQ(357800, tri->pts[1].x);
    EXPECT_EQ(0, tri->pts[1].y);

    // No fill: Home strokes its outlines only and answers 0.
    r.fill.nType = -2;
    g = Glyph(WindowsPlayHome, r, &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(4u, g.size());
    // The custom button is the bevel alone.
    g = Glyph(WindowsPlayCustom, r, &result);
    EXPECT_TRUE(g.empty());

    // An original size with a side of 0 gives no ratio to stretch by: the
    // glyph keeps the box's square frame instead of points at infinity. A
    // negative side is a ratio like any other: D = -1000000 - 0, Dx =
    // (1000000 / -1000000) x D and Dy = (1000000 / 1000000) x D, so the
    // glyph comes out upside down.
    r.fill.nType = 1;
    const struct {
        SIZE orgnl;
        int32_t y0;
    } orgnls[] = {{{0, 500000}, -357800}, {{500000, 0}, -357800}, {{-1000000, 1000000}, 357800}};
    for (const auto& o : orgnls) {
        SIZE orgnl = o.orgnl;
        PDRenderCalls().clear();
        WindowsPlayForwardorNext(0, 0, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD, &orgnl);
        const auto head = std::find_if(PDRenderCalls().begin(), PDRenderCalls().end(),
                                       [&](const tagPDRenderCall& x) { return x.name == fill && x.pts.size() == 3; });
        ASSERT_NE(PDRenderCalls().end(), head);
        EXPECT_EQ(357800, head->pts[1].x) << orgnl.cx;
        EXPECT_EQ(o.y0, head->pts[0].y) << orgnl.cx;
    }
}

// The ribbons: the legacy shadow of the silhouette, both ends, both folds
// in the darker shade, the band, then the band's left edge; no fill leaves
// every face empty, the folds too.
TEST(PDShapeOrder, RibbonParts)
{
    const std::string fill = "FillWindowsPolygon", line = "StrokeWindowsPolyline";
    for (int32_t fillType : {1, -2}) {
        Records r;
        r.shadow = Shadow(kLegacy);
        r.fill.nType = fillType;
        float adj[2] = {0.25f, 0.7f};
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayUpRibbon(0, 2, adj, 0, {500, 300}, {0, 0}, {1000, 600}, 0, 0, &r.fill, &r.line,
                                         &r.shadow, &r.threeD));
        const Names want = fillType == 1 ? Names{"ShadowWindowsPolygon", fill, line, fill, line, "AdjustFillFormat",
                                                 fill, line, fill, line, fill, line, line}
                                         : Names{"ShadowWindowsPolygon", line, line, "AdjustFillFormat", line, line,
                                                 line, line};
        EXPECT_EQ(want, Calls()) << fillType;
    }
}

// The scrolls: the silhouette's legacy shadow, then the five faces, the
// second and fifth in a shade worked out afresh for each.
TEST(PDShapeOrder, ScrollFaces)
{
    const std::string fill = "FillWindowsPolygon", line = "StrokeWindowsPolyline", shade = "AdjustFillFormat";
    Records r;
    r.shadow = Shadow(kLegacy);
    float adj[1] = {0.125f};
    SIZE base = {1000, 600};
    for (auto play : {WindowsPlayVerticalScroll, WindowsPlayHorizontalScroll}) {
        PDRenderCalls().clear();
        EXPECT_EQ(1, play(0, 1, adj, 0, {500, 300}, {0, 0}, {1000, 600}, 0, 0, &r.fill, &r.line, &r.shadow,
                          &r.threeD, &base));
        EXPECT_EQ((Names{"ShadowWindowsPolygon", fill, line, shade, fill, line, fill, line, fill, line, shade, fill,
                         line}),
                  Calls());
    }
}

// The curved ribbons: the silhouette's shadow, both ends, both folds in
// the darker shade (none when the band sits on the bow), the band.
TEST(PDShapeOrder, CurvedRibbonFaces)
{
    const std::string fill = "FillWindowsPolygon", line = "StrokeWindowsPolyline";
    struct Case {
        float a1;
        Names want;
    } const kCases[] = {
        {0.75f, {"ShadowWindowsPolygon", fill, line, fill, line, "AdjustFillFormat", fill, line, fill, line, fill,
                 line}},
        {0.875f, {"ShadowWindowsPolygon", fill, line, fill, line, fill, line}},
    };
    for (const Case& c : kCases) {
        Records r;
        r.shadow = Shadow(kLegacy);
        float adj[3] = {0.25f, c.a1, 0.125f};
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayCurvedUpRibbon(0, 3, adj, 0, {500, 300}, {0, 0}, {1000, 600}, 0, 0, &r.fill,
                                               &r.line, &r.shadow, &r.threeD));
        EXPECT_EQ(c.want, Calls()) << c.a1;
        EXPECT_EQ(53u, PDRenderCalls()[0].nPoints);
    }
}

// The shaded shapes' own geometry about the centre (0, 0), as their fills
// receive it.
TEST(PDShapeOrder, ShadedShapesGeometry)
{
    using Pts = std::vector<std::pair<LONG, LONG>>;
    auto Fills = [] {
        std::vector<Pts> out;
        for (const tagPDRenderCall& call : PDRenderCalls()) {
            if (call.name != "FillWindowsPolygon")
                continue;
            out.emplace_back();
            for (const POINT& q : call.pts)
                out.back().push_back({q.x, q.y});
        }
        return out;
    };
    Records r;
    r.shadow = Shadow(kNone);
    const POINT c = {0, 0}, pos = {-50, -30};

    // A newer document's cube shades its faces for a solid fill only; any
    // other fill fills the six-point outline once.
    for (int32_t nFill : {1, 3}) {
        r.fill.nType = nFill;
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayCubeXML(0, RECT{}, 20, 20, 0, c, pos, {100, 60}, 0, 0, &r.fill, &r.line, &r.shadow,
                                        &r.threeD));
        const std::vector<Pts> fills = Fills();
        ASSERT_EQ(nFill == 1 ? 3u : 1u, fills.size()) << nFill;
        EXPECT_EQ(nFill == 1 ? 4u : 6u, fills[0].size()) << nFill;
    }
    r.fill.nType = 1;

    // A depth handed over wrapped (a negative builder result through the
    // renderer's DWORD) is read back as that negative number: a depth of
    // -10 puts the top face's back-left corner at -60 and the front face's
    // right edge at 60; never at the coordinate limit. A wrapped inset is
    // one past half the box: the inner corners lie on the centre.
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayCubeXML(0, RECT{}, DWORD(-10), DWORD(-6), 0, c, pos, {100, 60}, 0, 0, &r.fill, &r.line,
                                    &r.shadow, &r.threeD));
    const std::vector<Pts> cube = Fills();
    ASSERT_EQ(3u, cube.size());
    EXPECT_EQ((std::pair<LONG, LONG>{-60, -30}), cube[1][0]);
    EXPECT_EQ((std::pair<LONG, LONG>{60, 30}), cube[0][2]);
    EXPECT_EQ((std::pair<LONG, LONG>{-50, -36}), cube[0][0]);
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayBevel(0, DWORD(-10), 0, c, pos, {100, 60}, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD,
                                  nullptr));
    const std::vector<Pts> bevel = Fills();
    ASSERT_EQ(5u, bevel.size());
    for (size_t k = 1; k < bevel.size(); ++k) {
        ASSERT_EQ(4u, bevel[k].size());
        EXPECT_EQ((Pts{{0, 0}, {0, 0}}), Pts(bevel[k].begin() + 2, bevel[k].end())) << k;
    }

    // The bevel's inset measured on an original size of 200 x 120: 20 there
    // is 10 on a box of 100 x 60, so the left face's inner corner is at
    // (-40, -20). An original size of no width is not used (no division by
    // zero): the inset stays 20.
    SIZE orgnl = {200, 120}, noWidth = {0, 120};
    const struct {
        SIZE* pOrgnl;
        std::pair<LONG, LONG> inner;
    } kBevels[] = {{&orgnl, {-40, -20}}, {&noWidth, {-30, -10}}, {nullptr, {-30, -10}}};
    for (const auto& b : kBevels) {
        PDRenderCalls().clear();
        EXPECT_EQ(1, WindowsPlayBevel(0, 20, 0, c, pos, {100, 60}, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD,
                                      b.pOrgnl));
        const std::vector<Pts> fills = Fills();
        ASSERT_EQ(5u, fills.size());
        ASSERT_EQ(4u, fills[1].size());
        EXPECT_EQ(b.inner, fills[1][3]);
    }

    // Folded corners on 160 x 80: the body's cut corner, and the newer
    // documents' fold of min(cx, cy) * a0 = 20 with its tip at 0.8 of it.
    float older = 0.875f, newer = 0.25f;
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayFoldedCorner(0, 1, &older, 0, c, pos, {160, 80}, 0, 0, &r.fill, &r.line, &r.shadow,
                                         &r.threeD));
    std::vector<Pts> fills = Fills();
    ASSERT_EQ(2u, fills.size());
    ASSERT_EQ(5u, fills[0].size());
    EXPECT_EQ((std::pair<LONG, LONG>{60, 40}), fills[0][2]);
    EXPECT_EQ((std::pair<LONG, LONG>{80, 30}), fills[0][3]);
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayFoldedCornerXML(0, 1, &newer, 0, c, pos, {160, 80}, 0, 0, &r.fill, &r.line, &r.shadow,
                                            &r.threeD));
    fills = Fills();
    ASSERT_EQ(2u, fills.size());
    ASSERT_EQ(5u, fills[0].size());
    EXPECT_EQ((std::pair<LONG, LONG>{60, 40}), fills[0][2]);
    EXPECT_EQ((std::pair<LONG, LONG>{80, 20}), fills[0][3]);
    EXPECT_EQ((std::pair<LONG, LONG>{60, 40}), fills[1].front());
    EXPECT_NE(fills[1].end(), std::find(fills[1].begin(), fills[1].end(), std::pair<LONG, LONG>{64, 24}));
}

// The builders no drawing path calls give the geometry their painters draw:
// the folded corner's body, the sun's disc and rays, the block arc's ring,
// each placed in the box about its middle and mirrored by the flips.
TEST(PDShapeOrder, UncalledBuildersGiveWhatThePaintersDraw)
{
    struct Case {
        const char* name;
        tagPDPoint* (*build)(tagPDRect, uint8_t, float*, uint8_t, uint8_t, DWORD*);
        BOOL (*paint)(HDC, BYTE, float*, PD_PLAY_COMMON);
        std::vector<float> adj;
        // The painter's polygons whose points the outline lists, in order.
        std::vector<size_t> fills;
    } const kCases[] = {
        {"folded corner: the body", GetAdjFoldedCorner, WindowsPlayFoldedCorner, {0.875f}, {0}},
        {"block arc: the ring", GetAdjBlockArc, WindowsPlayBlockArc, {135.0f, 0.25f}, {0}},
    };
    const tagPDRect box = {100, 200, 261, 281};
    const POINT c = {100 + (161 >> 1), 200 + (81 >> 1)}, pos = {100, 200};
    const SIZE size = {161, 81};
    for (const Case& k : kCases)
        for (uint8_t h : {0, 1})
            for (uint8_t v : {0, 1}) {
                SCOPED_TRACE(std::string(k.name) + " flips " + std::to_string(h) + std::to_string(v));
                std::vector<float> adj = k.adj;
                Records r;
                r.shadow = Shadow(kNone);
                PDRenderCalls().clear();
                ASSERT_EQ(1, k.paint(0, BYTE(adj.size()), adj.data(), 0, c, pos, size, h, v, &r.fill, &r.line,
                                     &r.shadow, &r.threeD));
                std::vector<std::pair<int32_t, int32_t>> drawn;
                std::vector<const tagPDRenderCall*> polygons;
                for (const tagPDRenderCall& call : PDRenderCalls())
                    if (call.name == "FillWindowsPolygon")
                        polygons.push_back(&call);
                for (size_t i : k.fills) {
                    ASSERT_LT(i, polygons.size());
                    for (const POINT& p : polygons[i]->pts)
                        drawn.push_back({p.x, p.y});
                }
                DWORD n = 0;
                tagPDPoint* p = k.build(box, uint8_t(adj.size()), adj.data(), h, v, &n);
                ASSERT_NE(nullptr, p);
                std::vector<std::pair<int32_t, int32_t>> built;
                for (DWORD i = 0; i < n; ++i)
                    built.push_back({p[i].x, p[i].y});
                PDFreeMem(p);
                EXPECT_EQ(drawn, built);
                EXPECT_EQ(nullptr, k.build(box, 0, nullptr, h, v, &n)) << "no adjust values, no outline";
            }

    // The sun: the disc's ends (top, left, bottom, right), then the eight
    // rays, each a polygon of three corners.
    float a = 0.25f;
    Records r;
    r.shadow = Shadow(kNone);
    PDRenderCalls().clear();
    ASSERT_EQ(1, WindowsPlaySun(0, 1, &a, 0, c, pos, size, 1, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
    DWORD n = 0;
    tagPDPoint* p = GetAdjSun(box, 1, &a, 1, 0, &n);
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(28u, n);
    std::vector<std::pair<int32_t, int32_t>> rays, built;
    for (const tagPDRenderCall& call : PDRenderCalls())
        if (call.name == "FillWindowsPolygon")
            for (const POINT& q : call.pts)
                rays.push_back({q.x, q.y});
    for (DWORD i = 4; i < n; ++i)
        built.push_back({p[i].x, p[i].y});
    EXPECT_EQ(rays, built);
    EXPECT_EQ(p[0].x, p[2].x) << "top and bottom of the disc on one vertical";
    EXPECT_EQ(p[1].y, p[3].y) << "left and right on one horizontal";
    PDFreeMem(p);

    // The bent arrow's builder does nothing: its painter draws from the box.
    float bent[2] = {0.5f, 0.5f};
    GetAdjBentArrow(box, 2, bent, 0, 0);
    EXPECT_EQ(0.5f, bent[0]);
}

// A polyline is not stroked under a 3-D preset; the plain one is not
// stroked when dash style and pattern are both -2 either (its extended
// outer shadow still goes down), while the extended one strokes such a
// line. A callout's leader and bar follow the same stops.
TEST(PDShapeOrder, PolylinesStopUnderThreeDOrWithoutLine)
{
    const std::string stroke = "StrokeWindowsPolyline", strokeEx = "StrokeWindowsPolylineEx",
                      shadow = "WindowsRenderPolylineShadow";
    struct Case {
        const char* name;
        bool bEx;
        int32_t nPreset;
        bool bNoLine;
        ShadowKind shadowKind;
        Names want;
    } const kCases[] = {
        {"plain", false, 0, false, kNone, {stroke}},
        {"plain under 3-D", false, 3, false, kNone, {}},
        {"plain under 3-D, outer shadow", false, 3, false, kOuter, {shadow}},
        {"plain, no line", false, 0, true, kNone, {}},
        {"plain, no line, outer shadow", false, 0, true, kOuter, {shadow}},
        {"extended", true, 0, false, kNone, {strokeEx}},
        {"extended under 3-D", true, 3, false, kNone, {}},
        {"extended, no line", true, 0, true, kNone, {strokeEx}},
    };
    POINT pts[] = {{0, 0}, {10, 10}};
    DWORD counts[] = {2};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Records r;
        r.shadow = Shadow(k.shadowKind);
        r.threeD.nPresetThreeDFormat = k.nPreset;
        if (k.bNoLine)
            r.line.nDashStyle = r.line.nPattern = r.lineEx.nDashStyle = r.lineEx.nPattern = -2;
        PDRenderCalls().clear();
        EXPECT_EQ(1, k.bEx ? WindowsPlayPolylineEx(0, 2, pts, 0, {5, 5}, {0, 0}, {10, 10}, 0, 0, &r.lineEx,
                                                   &r.shadow, &r.threeD)
                           : WindowsPlayPolyline(0, 2, pts, 0, {5, 5}, {0, 0}, {10, 10}, 0, 0, &r.line, &r.shadow,
                                                 &r.threeD));
        EXPECT_EQ(k.want, Calls());
        // The same leader through a callout: whatever the box draws, the
        // leader's own stroke is there exactly when the polyline's is.
        PDRenderCalls().clear();
        EXPECT_EQ(1, k.bEx ? WindowsPlayNoBorderCalloutEx(0, pts, counts, 1, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0,
                                                          &r.fill, &r.lineEx, &r.shadow, &r.threeD)
                           : WindowsPlayNoBorderCallout(0, pts, counts, 1, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0,
                                                        &r.fill, &r.line, &r.shadow, &r.threeD));
        const Names calls = Calls();
        const std::string& mine = k.bEx ? strokeEx : stroke;
        EXPECT_EQ(std::count(k.want.begin(), k.want.end(), mine), std::count(calls.begin(), calls.end(), mine));
    }
}

// The line callouts and captions: the box, then the leader, then the accent
// bar. The plain callouts take the arrowheads off after the leader (the
// caller's record keeps the change); their extended twins and the
// captions keep them. A caption whose shadow is offset first strokes the
// leader moved by the offset (toward zero).
TEST(PDShapeOrder, LineCalloutsLeaderAccentBarAndShadowCopy)
{
    using Plain = BOOL (*)(HDC, POINT*, DWORD*, DWORD, PD_PLAY_COMMON);
    using Extended = BOOL (*)(HDC, POINT*, DWORD*, DWORD, PD_PLAY_COMMON_EX);
    const Plain rounded = [](HDC hDC, POINT* p, DWORD* n, DWORD k, float f, POINT c, POINT pos, SIZE sz, BOOL h,
                             BOOL v, tagPDPptFillFormat* fill, tagPDPptLineFormat* line, tagPDPptShadowFormat* shadow,
                             tagPDPptThreeDFormat* threeD) {
        return WindowsPlayRoundedCaption(hDC, p, n, k, 8, 8, f, c, pos, sz, h, v, fill, line, shadow, threeD);
    };
    struct Case {
        const char* name;
        Plain plain;
        Extended extended;
        const char* box;  // the first helper the box calls
        bool bCaption;
    } const kCases[] = {
        {"bordered callout", WindowsPlayBorderCallout, nullptr, "FillWindowsPolygon", false},
        {"bordered callout, extended", nullptr, WindowsPlayBorderCalloutEx, "FillWindowsPolygon", false},
        {"borderless callout", WindowsPlayNoBorderCallout, nullptr, "FillWindowsRectangle", false},
        {"borderless callout, extended", nullptr, WindowsPlayNoBorderCalloutEx, "FillWindowsRectangle", false},
        {"bordered caption", WindowsPlayBorderCaption, nullptr, "FillWindowsPolygon", true},
        {"bordered caption, extended", nullptr, WindowsPlayBorderCaptionEx, "FillWindowsPolygon", true},
        {"rounded caption", rounded, nullptr, "FillWindowsRoundRect", true},
    };
    for (const Case& k : kCases) {
        for (bool bOffset : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (bOffset ? ", shadow offset (3.7, 0)" : ""));
            Records r;
            r.line.nBeginArrowheadStyle = r.lineEx.nBeginArrowheadStyle = 2;
            r.line.nEndArrowheadStyle = r.lineEx.nEndArrowheadStyle = 3;
            r.shadow = Shadow(kNone);
            r.shadow.fOffsetX = bOffset ? 3.7f : 0.0f;
            POINT pts[] = {{-5, 10}, {30, 50}, {-5, 0}, {-5, 40}};
            DWORD counts[] = {2, 2};
            const POINT c = {20, 20}, pos = {0, 0};
            const SIZE size = {40, 40};
            PDRenderCalls().clear();
            EXPECT_EQ(1, k.plain ? k.plain(0, pts, counts, 2, 0, c, pos, size, 0, 0, &r.fill, &r.line, &r.shadow,
                                           &r.threeD)
                                 : k.extended(0, pts, counts, 2, 0, c, pos, size, 0, 0, &r.fill, &r.lineEx,
                                              &r.shadow, &r.threeD));
            const bool bEx = k.extended != nullptr;
            const bool bCopy = bOffset && k.bCaption;
            // The plain callouts alone take the bar's arrowheads off.
            const bool bBarArrowheads = bEx || k.bCaption;
            const std::string stroke = bEx ? "StrokeWindowsPolylineEx" : "StrokeWindowsPolyline";
            std::vector<tagPDRenderCall> lines;
            const std::vector<tagPDRenderCall>& calls = PDRenderCalls();
            size_t nBox = calls.size(), nFirstLine = 0;
            for (size_t i = 0; i < calls.size(); ++i) {
                if (calls[i].name == stroke) {
                    if (lines.empty())
                        nFirstLine = i;
                    lines.push_back(calls[i]);
                } else if (calls[i].name == k.box && nBox == calls.size()) {
                    nBox = i;
                }
            }
            ASSERT_EQ(bCopy ? 3u : 2u, lines.size());
            ASSERT_LT(nBox, calls.size()) << "the box is filled";
            // The copy goes under the box, the leader and bar over it.
            EXPECT_EQ(bCopy, nFirstLine < nBox);
            const tagPDRenderCall& bar = lines.back();
            EXPECT_EQ(bBarArrowheads ? 2 : -2, bar.nBeginArrowhead);
            EXPECT_EQ(bBarArrowheads ? 3 : -2, bar.nEndArrowhead);
            EXPECT_EQ(2, lines[bCopy ? 1 : 0].nBeginArrowhead) << "the leader keeps its arrowheads";
            if (!bEx) {
                EXPECT_EQ(bBarArrowheads ? 2 : -2, r.line.nBeginArrowheadStyle);
                if (bCopy) {
                    // -5 + 3.7 is -1.3, toward zero -1; 30 + 3.7 gives 33.
                    ASSERT_EQ(2u, lines[0].pts.size());
                    EXPECT_EQ(std::make_pair(-1, 33), std::make_pair(lines[0].pts[0].x, lines[0].pts[1].x));
                    EXPECT_EQ(std::make_pair(10, 50), std::make_pair(lines[0].pts[0].y, lines[0].pts[1].y));
                }
            }
        }
    }
    // No points or no counts handed in (the geometry gave none): nothing is
    // drawn and the painters still answer true.
    Records r;
    DWORD counts[] = {2};
    POINT pts[] = {{0, 0}, {10, 10}};
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayBorderCallout(0, nullptr, counts, 1, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0, &r.fill,
                                          &r.line, &r.shadow, &r.threeD));
    EXPECT_EQ(1, WindowsPlayBorderCaption(0, pts, nullptr, 1, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0, &r.fill, &r.line,
                                          &r.shadow, &r.threeD));
    EXPECT_TRUE(PDRenderCalls().empty());
    // A count of 0 (the low byte of 256 too) draws the box and no line.
    r.shadow = Shadow(kLegacy);
    r.shadow.fOffsetX = 3;
    EXPECT_EQ(1, WindowsPlayNoBorderCalloutEx(0, pts, counts, 256, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0, &r.fill,
                                              &r.lineEx, &r.shadow, &r.threeD));
    EXPECT_EQ(Names{"FillWindowsRectangle"}, Calls());
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayBorderCallout(0, pts, counts, 0, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0, &r.fill, &r.line,
                                          &r.shadow, &r.threeD));
    const Names calls = Calls();
    EXPECT_FALSE(calls.empty()) << "the box is drawn";
    EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "StrokeWindowsPolyline"));
}

// The painters that read adjust values draw nothing and answer 0 for a
// shape recorded with one value fewer than they read (or none).
TEST(PDShapeOrder, PaintersRecordedWithTooFewValuesDrawNothing)
{
    using Play = BOOL (*)(HDC, BYTE, float*, PD_PLAY_COMMON);
    const Play striped = [](HDC hDC, BYTE n, float* a, float f, POINT c, POINT pos, SIZE sz, BOOL h, BOOL v,
                            tagPDPptFillFormat* fill, tagPDPptLineFormat* line, tagPDPptShadowFormat* shadow,
                            tagPDPptThreeDFormat* threeD) {
        return WindowsPlayStripedRightArrow(hDC, n, a, f, c, pos, sz, h, v, fill, line, shadow, threeD, 0);
    };
    const Play scroll = [](HDC hDC, BYTE n, float* a, float f, POINT c, POINT pos, SIZE sz, BOOL h, BOOL v,
                           tagPDPptFillFormat* fill, tagPDPptLineFormat* line, tagPDPptShadowFormat* shadow,
                           tagPDPptThreeDFormat* threeD) {
        return WindowsPlayVerticalScroll(hDC, n, a, f, c, pos, sz, h, v, fill, line, shadow, threeD, nullptr);
    };
    struct Case {
        const char* name;
        Play play;
        BYTE nReads;
    } const kCases[] = {
        {"curved right arrow", WindowsPlayCurvedRightArrow, 3}, {"curved left arrow", WindowsPlayCurvedLeftArrow, 3},
        {"curved up arrow", WindowsPlayCurvedUpArrow, 3},       {"curved down arrow", WindowsPlayCurvedDownArrow, 3},
        {"circular arrow", WindowsPlayCircularArrowCallout, 3}, {"bent arrow", WindowsPlayBentArrow, 2},
        {"striped right arrow", striped, 2},                    {"up ribbon", WindowsPlayUpRibbon, 2},
        {"down ribbon", WindowsPlayDownRibbon, 2},              {"curved up ribbon", WindowsPlayCurvedUpRibbon, 3},
        {"curved down ribbon", WindowsPlayCurvedDownRibbon, 3}, {"vertical scroll", scroll, 1},
        {"wave", WindowsPlayWave, 2},                           {"double wave", WindowsPlayDoubleWave, 2},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Records r;
        r.shadow = Shadow(kLegacy);
        float adj[3] = {0.25f, 0.75f, 0.125f};
        PDRenderCalls().clear();
        EXPECT_EQ(0, k.play(0, BYTE(k.nReads - 1), adj, 0, {100, 50}, {0, 0}, {200, 100}, 0, 0, &r.fill, &r.line,
                            &r.shadow, &r.threeD));
        EXPECT_EQ(0, k.play(0, k.nReads, nullptr, 0, {100, 50}, {0, 0}, {200, 100}, 0, 0, &r.fill, &r.line,
                            &r.shadow, &r.threeD));
        EXPECT_TRUE(PDRenderCalls().empty());
        // With every value recorded the shape is drawn.
        EXPECT_EQ(1, k.play(0, k.nReads, adj, 0, {100, 50}, {0, 0}, {200, 100}, 0, 0, &r.fill, &r.line, &r.shadow,
                            &r.threeD));
        EXPECT_FALSE(PDRenderCalls().empty());
    }
}

// Painters whose lists cannot be allocated or grown answer 0 and throw
// nothing, whichever allocation fails; Return and Help draw nothing at all
// when their outline cannot be made, and the bent arrows paint nothing
// without theirs.
TEST(PDShapeOrder, PaintersWithoutMemoryAnswerZero)
{
    using Play = BOOL (*)(HDC, BYTE, float*, PD_PLAY_COMMON);
    using Button = BOOL (*)(HDC, DWORD, float, POINT, POINT, SIZE, BOOL, BOOL, tagPDPptFillFormat*,
                            tagPDPptLineFormat*, tagPDPptShadowFormat*, tagPDPptThreeDFormat*, SIZE*);
    const Play scroll = [](HDC hDC, BYTE n, float* a, float f, POINT c, POINT pos, SIZE sz, BOOL h, BOOL v,
                           tagPDPptFillFormat* fill, tagPDPptLineFormat* line, tagPDPptShadowFormat* shadow,
                           tagPDPptThreeDFormat* threeD) {
        SIZE base = {8000, 5000};
        return WindowsPlayVerticalScroll(hDC, n, a, f, c, pos, sz, h, v, fill, line, shadow, threeD, &base);
    };
    const Play horizontalScroll = [](HDC hDC, BYTE n, float* a, float f, POINT c, POINT pos, SIZE sz, BOOL h,
                                     BOOL v, tagPDPptFillFormat* fill, tagPDPptLineFormat* line,
                                     tagPDPptShadowFormat* shadow, tagPDPptThreeDFormat* threeD) {
        return WindowsPlayHorizontalScroll(hDC, n, a, f, c, pos, sz, h, v, fill, line, shadow, threeD, nullptr);
    };
    struct Case {
        const char* name;
        Play play;
        Button button;
        bool bOutlineFirst;  // the outline is made before anything is drawn
        std::array<float, 3> adj = {0.6f, 0.9f, 0.667f};
    } const kCases[] = {
        {"curved right arrow", WindowsPlayCurvedRightArrow, nullptr, false},
        {"curved left arrow", WindowsPlayCurvedLeftArrow, nullptr, true},
        {"curved up arrow", WindowsPlayCurvedUpArrow, nullptr, false},
        {"curved down arrow", WindowsPlayCurvedDownArrow, nullptr, false},
        {"circular arrow", WindowsPlayCircularArrowCallout, nullptr, true},
        {"bent arrow", WindowsPlayBentArrow, nullptr, true},
        {"U-turn arrow", WindowsPlayUTurnArrow, nullptr, true},
        {"return button", nullptr, WindowsPlayReturn, true},
        {"help button", nullptr, WindowsPlayHelp, true},
        {"up ribbon", WindowsPlayUpRibbon, nullptr, true, {0.25f, 0.7f, 0}},
        {"up ribbon, plain banner", WindowsPlayUpRibbon, nullptr, true, {0.25f, 1, 0}},
        {"down ribbon", WindowsPlayDownRibbon, nullptr, true, {0.25f, 0.7f, 0}},
        {"curved up ribbon", WindowsPlayCurvedUpRibbon, nullptr, true, {0.25f, 0.75f, 0.125f}},
        {"curved down ribbon", WindowsPlayCurvedDownRibbon, nullptr, true, {0.25f, 0.75f, 0.125f}},
        {"vertical scroll", scroll, nullptr, true, {0.125f, 0, 0}},
        {"horizontal scroll", horizontalScroll, nullptr, true, {0.125f, 0, 0}},
        {"wave", WindowsPlayWave, nullptr, true, {0.1f, 0.5f, 0}},
        {"double wave", WindowsPlayDoubleWave, nullptr, true, {0.1f, 0.5f, 0}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Records r;
        r.shadow = Shadow(kLegacy);
        float adj[3] = {k.adj[0], k.adj[1], k.adj[2]};
        if (k.play == WindowsPlayCircularArrowCallout)
            adj[0] = 180, adj[1] = 0, adj[2] = 0.25f;
        else if (!k.play || k.play == WindowsPlayBentArrow || k.play == WindowsPlayUTurnArrow)
            adj[0] = 0.25f, adj[1] = 0.25f, adj[2] = 0.25f;
        BOOL result = 0;
        auto call = [&] {
            PDRenderCalls().clear();
            result = k.play ? k.play(0, 3, adj, 0, {5000, 4500}, {1000, 2000}, {8000, 5000}, 0, 0, &r.fill,
                                     &r.line, &r.shadow, &r.threeD)
                            : k.button(0, 0, 0, {5000, 4500}, {1000, 2000}, {8000, 5000}, 0, 0, &r.fill, &r.line,
                                       &r.shadow, &r.threeD, nullptr);
        };
        PDRenderCalls().reserve(64);
        const bool bBanner = std::string(k.name).find("banner") != std::string::npos;
        if (bBanner)
            r.shadow = Shadow(kNone);  // the recorder's own copy would fail too
        bool bComplete = false, bBannerLost = false;
        for (int64_t n = 0; n < 10000 && !bComplete; ++n) {
            const CmFailingRun run = CmCallWithAllocationsFailingAfter(n, call);
            if (run.bThrown) {
                ADD_FAILURE() << "thrown after " << n << " allocations";
                break;
            }
            bComplete = !run.bFailed;
            // The plain banner's own list failing draws nothing more and
            // still answers 1.
            if (bBanner && !bComplete && result == 1) {
                bBannerLost = true;
                const Names calls = Calls();
                EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "FillWindowsPolygon")) << n;
                continue;
            }
            EXPECT_EQ(bComplete ? 1 : 0, result) << n;
            if (n == 0 && k.bOutlineFirst) {
                EXPECT_TRUE(PDRenderCalls().empty());
            }
        }
        EXPECT_TRUE(bComplete);
        EXPECT_EQ(bBanner, bBannerLost);
    }
}

// Ids 106, 107, 108 and 137 and the media shapes draw nothing: their
// painters answer true and call no helper; the oval callout's pointer is
// three zero points.
TEST(PDShapeOrder, CalloutsThatDrawNothing)
{
    struct Case {
        const char* name;
        BOOL (*paint)(HDC, PD_PLAY_COMMON);
    } const kCases[] = {
        {"rounded rectangular callout", WindowsPlayRoundedRectangularCallout},
        {"oval callout", WindowsPlayOvalCallout},
        {"cloud callout", WindowsPlayCloudCallout},
        {"balloon", WindowsPlayBalloon},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Records r;
        r.shadow = Shadow(kLegacy);
        PDRenderCalls().clear();
        EXPECT_EQ(1, k.paint(0, 0, {20, 20}, {0, 0}, {40, 40}, 0, 0, &r.fill, &r.line, &r.shadow, &r.threeD));
        EXPECT_TRUE(PDRenderCalls().empty());
    }
    // Media shapes draw nothing either.
    Records r;
    tagPDPptShapeMedia clip = {};
    clip.struVideo.nTimeLength = 1000;
    PDRenderCalls().clear();
    EXPECT_EQ(1, WindowsPlayMedia(0, &clip, {0, 0}, {40, 40}, &r.fill, &r.line, &r.shadow));
    EXPECT_EQ(1, WindowsPlayMediaEx(0, &clip, {0, 0}, {40, 40}, &r.fill, &r.lineEx, &r.shadow));
    EXPECT_TRUE(PDRenderCalls().empty());
    EXPECT_EQ(nullptr, GetAdjOvalCallout({0, 0, 200, 100}, 0, nullptr, 0, 0));
    float adj[2] = {0.25f, 1.5f};
    tagPDPoint* p = GetAdjOvalCallout({0, 0, 200, 100}, 2, adj, 0, 0);
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::make_pair(0, 0), std::make_pair(p[i].x, p[i].y));
    PDFreeMem(p);
}
