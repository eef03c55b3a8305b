// Gradient arithmetic without a display: colour ramps and presets, the
// strokes of band gradients through a recording sink, the stops of XML
// gradients as the drawing library's blend, the focus corners, the
// rasteriser's colour table and edge distances, and the slide text
// helpers.
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/render/PDPptGradient.h"
#include "docshare/render/PDPptTextHelpers.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<int> Channel(const std::vector<tagPDColor>& ramp, int which)
{
    std::vector<int> out;
    for (const tagPDColor& c : ramp)
        out.push_back(which == 0 ? c.red : which == 1 ? c.green : c.blue);
    return out;
}

tagPDPptGradientFill TwoColours(uint32_t from, uint32_t to)
{
    tagPDPptGradientFill g = {};
    g.nGradientColorType = 2;
    g.PDPptGradient.GradientTwoColor.crForeColor = from;
    g.PDPptGradient.GradientTwoColor.crBackColor = to;
    return g;
}

TEST(PDPptGradientRamp, TwoAndOneColourRamps)
{
    // Black to white over four entries: the start colour is never written.
    std::vector<tagPDColor> ramp(4);
    std::vector<float> tr(4, -1.0f);
    tagPDPptGradientFill g = TwoColours(0x000000, 0xFFFFFF);
    ASSERT_EQ(1, RepairOldVersonGradientData(ramp.data(), tr.data(), 4, &g));
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(std::vector<int>({63, 127, 191, 255}), Channel(ramp, ch));
    EXPECT_EQ(std::vector<float>(4, 0.0f), tr);

    // Channels keep their low 8 bits: 250 + 10 over one step is 4.
    std::vector<tagPDColor> one(1);
    const tagPDPresetFillData seg = {{250, 0, 0}, 10, 0, 0, 1.0f};
    ASSERT_EQ(1, RepairPresetData(one.data(), tr.data(), 1, 0.0f, 0.0f, &seg, 1));
    EXPECT_EQ(4, one[0].red);

    // One colour towards black (degree below 0.5) or white: the last
    // entry, from 0x102030 (red 0x30 = 48, green 32, blue 16).
    struct Case {
        float degree;
        int red, green, blue;
    } cases[] = {{0.5f, 48, 32, 16}, {0.0f, 0, 0, 0}, {1.0f, 255, 255, 255}, {0.25f, 24, 16, 8}};
    for (const Case& c : cases) {
        tagPDPptGradientFill one = {};
        one.nGradientColorType = 1;
        one.PDPptGradient.GradientOneColor.crForeColor = 0x102030;
        one.PDPptGradient.GradientOneColor.fGradientDegree = c.degree;
        std::vector<tagPDColor> r(16);
        std::vector<float> t(16);
        ASSERT_EQ(1, RepairOldVersonGradientData(r.data(), t.data(), 16, &one)) << c.degree;
        EXPECT_EQ(c.red, r.back().red) << c.degree;
        EXPECT_EQ(c.green, r.back().green) << c.degree;
        EXPECT_EQ(c.blue, r.back().blue) << c.degree;
    }

    // The extended record's transparency ramp; 0 entries count as one.
    tagPDPptGradientFillEx ex = {};
    ex.nGradientColorType = 2;
    ex.crStartColor = 0x0000FF;
    ex.fForeColorTransparency = 0.2f;
    ex.fBackColorTransparency = 0.6f;
    ASSERT_EQ(1, RepairGradientData(ramp.data(), tr.data(), 4, &ex));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(0.2f + 0.1f * i, tr[size_t(i)], 1e-6f) << i;
    std::vector<float> single = {-1.0f, -1.0f};
    ASSERT_EQ(1, RepairGradientData(ramp.data(), single.data(), 0, &ex));
    EXPECT_FLOAT_EQ(0.2f, single[0]);
    EXPECT_FLOAT_EQ(-1.0f, single[1]);
}

TEST(PDPptGradientRamp, RefusedRecordsAndEmptySegments)
{
    std::vector<tagPDColor> ramp(8, tagPDColor{1, 2, 3});
    std::vector<float> tr(8);
    for (uint32_t preset : {0u, 25u, 0xFFFFFFFFu})
        EXPECT_EQ(0, RepairPresetFillData(ramp.data(), tr.data(), 8, 0, 0, preset)) << preset;
    tagPDPptGradientFill g = TwoColours(0, 0);
    tagPDPptGradientFillEx ex = {};
    for (int32_t type : {4, 0, -1}) {
        g.nGradientColorType = type;
        ex.nGradientColorType = type;
        EXPECT_EQ(0, RepairOldVersonGradientData(ramp.data(), tr.data(), 8, &g)) << type;
        EXPECT_EQ(0, RepairGradientData(ramp.data(), tr.data(), 8, &ex)) << type;
    }
    EXPECT_EQ(0, RepairOldVersonGradientData(ramp.data(), tr.data(), 8, nullptr));
    EXPECT_EQ(0, RepairGradientData(ramp.data(), tr.data(), 8, nullptr));
    EXPECT_EQ(0, RepairPresetData(nullptr, tr.data(), 8, 0, 0, nullptr, 0));
    // A segment too short for one step writes nothing (no division by
    // its zero steps); the next segment still writes from entry 0.
    const tagPDPresetFillData segs[] = {{{9, 9, 9}, 100, 100, 100, 0.1f}, {{0, 0, 0}, 8, 8, 8, 0.25f}};
    ASSERT_EQ(1, RepairPresetData(ramp.data(), tr.data(), 8, 0, 0, segs, 2));
    EXPECT_EQ(4, ramp[0].red);
    EXPECT_EQ(8, ramp[1].red);
    EXPECT_EQ(1, ramp[2].red);
    // A share far past the ramp piles its steps on the last entry at
    // once, without walking them.
    const tagPDPresetFillData huge = {{9, 9, 9}, 100, 0, 0, 1e9f};
    ASSERT_EQ(1, RepairPresetData(ramp.data(), tr.data(), 8, 0, 0, &huge, 1));
    EXPECT_EQ(9, ramp[7].red);
}

// Every preset fills a long ramp without leaving an entry unwritten and
// each segment starts about where the one before ended (the 8.8 steps
// fall short by up to a step per 256), except where the table says
// otherwise: preset 16's second segment starts 18 bluer than the first
// ends, preset 22's second ends past 255 and keeps the low 8 bits (257,
// 255, 257 written as 1, 255, 1). Preset 13's last segment, which starts
// afresh, lies wholly in the surplus steps that pile on the last entry.
TEST(PDPptGradientRamp, Presets)
{
    constexpr int n = 2000;
    for (uint32_t preset = 1; preset <= 24; ++preset) {
        std::vector<tagPDColor> ramp(n, tagPDColor{1, 2, 3});
        std::vector<float> tr(n);
        ASSERT_EQ(1, RepairPresetFillData(ramp.data(), tr.data(), n, 0, 0, preset)) << preset;
        int jumps = 0;
        for (int i = 1; i < n - 1; ++i) {
            const tagPDColor a = ramp[size_t(i - 1)], b = ramp[size_t(i)];
            if (std::abs(a.red - b.red) > 16 || std::abs(a.green - b.green) > 16 || std::abs(a.blue - b.blue) > 16)
                ++jumps;
        }
        EXPECT_EQ(preset == 16 ? 1 : preset == 22 ? 2 : 0, jumps) << preset;
    }
    // Preset 15 (shares 1.97 and 0.713333): the first segment alone reaches
    // the end of 100 entries, the whole second lands on the last one,
    // which ends on (215, 166, 115) + (-108, -114, -99).
    std::vector<tagPDColor> ramp(100);
    std::vector<float> tr(100);
    ASSERT_EQ(1, RepairPresetFillData(ramp.data(), tr.data(), 100, 0, 0, 15));
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(215, ramp[size_t(i)].red) << i;
    EXPECT_EQ(107, ramp[99].red);
    EXPECT_EQ(52, ramp[99].green);
    EXPECT_EQ(16, ramp[99].blue);
}

// A sink that keeps every stroke.
struct Recorded : PDPptBandSink {
    struct Stroke {
        std::vector<POINT> pts;
        int32_t entry;
        int width;
    };
    std::vector<Stroke> strokes;
    void Stroke(const POINT* pts, int n, int32_t entry, int width) override
    {
        strokes.push_back({std::vector<POINT>(pts, pts + n), entry, width});
    }
    std::vector<int32_t> Entries() const
    {
        std::vector<int32_t> out;
        for (const auto& s : strokes)
            out.push_back(s.entry);
        return out;
    }
};

TEST(PDPptBandLayout, LinesAndRings)
{
    // Horizontal variant 1 over 10 x 4: every second entry, stepping
    // 204/256 of a pixel, then the closing line along the bottom, drawn
    // with the line attributes already in place (no width of its own).
    Recorded h;
    ASSERT_EQ(1, PDPptLayBandGradient(1, 1, {0, 0}, {10, 4}, 0.0f, {5, 2}, 10, nullptr, 0, h));
    EXPECT_EQ(std::vector<int32_t>({0, 2, 4, 6, 8, 9}), h.Entries());
    std::vector<int> ys;
    for (const auto& s : h.strokes) {
        ASSERT_EQ(2u, s.pts.size());
        EXPECT_EQ(s.pts[0].y, s.pts[1].y);
        ys.push_back(s.pts[0].y);
    }
    EXPECT_EQ(std::vector<int>({0, 0, 1, 2, 3, 4}), ys);
    EXPECT_EQ(0, h.strokes.back().width);

    // Variant 3: two halves, the first colour at the top and bottom edges.
    Recorded v3;
    ASSERT_EQ(1, PDPptLayBandGradient(1, 3, {0, 0}, {10, 20}, 0.0f, {5, 10}, 20, nullptr, 0, v3));
    EXPECT_EQ(0, v3.strokes.front().entry);
    EXPECT_EQ(0, v3.strokes.front().pts[0].y);
    const auto& last = v3.strokes.back();
    EXPECT_EQ(0, last.entry);
    EXPECT_EQ(21, last.pts[0].y);
    EXPECT_EQ(2, last.width);

    // Centre rings over a ramp of 20: six rings in entries 19 - (0, 0, 4,
    // 8, 12, 16) (variant 1 reads the ramp from its end), the corners
    // closing on the centre two pixels a ring.
    Recorded c;
    ASSERT_EQ(1, PDPptLayBandGradient(6, 1, {0, 0}, {20, 20}, 0.0f, {10, 10}, 20, nullptr, 0, c));
    EXPECT_EQ(std::vector<int32_t>({19, 19, 15, 11, 7, 3}), c.Entries());
    for (size_t k = 0; k < c.strokes.size(); ++k) {
        ASSERT_EQ(5u, c.strokes[k].pts.size());
        EXPECT_EQ(int(2 * k), c.strokes[k].pts[0].x) << k;
    }
    Recorded c2;
    ASSERT_EQ(1, PDPptLayBandGradient(7, 2, {0, 0}, {20, 20}, 0.0f, {10, 10}, 20, nullptr, 0, c2));
    EXPECT_EQ(std::vector<int32_t>({0, 0, 4, 8, 12, 16}), c2.Entries());

    // Corner variant 4 closes on the bottom right corner.
    Recorded k;
    ASSERT_EQ(1, PDPptLayBandGradient(5, 4, {0, 0}, {20, 10}, 0.0f, {10, 5}, 20, nullptr, 0, k));
    EXPECT_EQ(10u, k.strokes.size());
    EXPECT_EQ(19, k.strokes[0].entry);
    const POINT tl = k.strokes.back().pts[0];
    EXPECT_GT(tl.x, 15);
    EXPECT_GT(tl.y, 7);

    // The corner the rings close on follows the variant alone, a negative
    // width or height normalised first: every shape covers (0, 0)-(20, 10).
    struct CornerCase {
        const char* name;
        POINT pt;
        SIZE sz;
        int32_t variant;
        POINT target;
    } const kCorners[] = {
        {"plain, variant 1", {0, 0}, {20, 10}, 1, {0, 0}},
        {"plain, variant 2", {0, 0}, {20, 10}, 2, {20, 0}},
        {"plain, variant 3", {0, 0}, {20, 10}, 3, {0, 10}},
        {"negative width", {20, 0}, {-20, 10}, 1, {0, 0}},
        {"negative height", {0, 10}, {20, -10}, 1, {0, 0}},
        {"both negative", {20, 10}, {-20, -10}, 1, {0, 0}},
        {"both negative, variant 4", {20, 10}, {-20, -10}, 4, {20, 10}},
        {"negative width, variant 2", {20, 0}, {-20, 10}, 2, {20, 0}},
    };
    for (const CornerCase& cc : kCorners) {
        SCOPED_TRACE(cc.name);
        Recorded r;
        ASSERT_EQ(1, PDPptLayBandGradient(5, cc.variant, cc.pt, cc.sz, 0.0f, {10, 5}, 20, nullptr, 0, r));
        ASSERT_EQ(10u, r.strokes.size());
        for (const POINT& p : r.strokes.back().pts) {
            EXPECT_LE(std::abs(p.x - cc.target.x), 2) << p.x;
            EXPECT_LE(std::abs(p.y - cc.target.y), 1) << p.y;
        }
    }

    // Outline rings shrink from the outline onto the centre.
    const POINT tri[3] = {{0, 0}, {40, 0}, {0, 40}};
    Recorded o;
    ASSERT_EQ(1, PDPptLayBandGradient(9, 1, {0, 0}, {40, 40}, 0.0f, {10, 10}, 40, tri, 3, o));
    ASSERT_EQ(11u, o.strokes.size());
    EXPECT_EQ(4u, o.strokes[0].pts.size());
    EXPECT_EQ(40, o.strokes[0].pts[1].x);
    EXPECT_LT(o.strokes.back().pts[1].x, 20);
    EXPECT_EQ(0, PDPptLayBandGradient(9, 1, {0, 0}, {40, 40}, 0.0f, {10, 10}, 40, nullptr, 0, o));
    // An outline of no points still has its rings, each its closing point.
    Recorded none;
    ASSERT_EQ(1, PDPptLayBandGradient(9, 2, {0, 0}, {40, 40}, 0.0f, {10, 10}, 40, tri, 0, none));
    ASSERT_EQ(11u, none.strokes.size());
    EXPECT_EQ(1u, none.strokes[0].pts.size());

    // Ring j lies at j / (rings - 1) of the way to the centre, each
    // coordinate truncated from p + (c - p) x j x ratio: over a bound of 24
    // (12 rings, ratio 1/11) rings 0, 2, ... 10 and 11 of (0, 0) towards
    // (55, 0); ring 6 at 330 x (1/11) = 30, where 55 x (6 x (1/11)) would
    // give 29.
    const POINT one[1] = {{0, 0}};
    Recorded r;
    ASSERT_EQ(1, PDPptLayBandGradient(9, 1, {0, 0}, {24, 24}, 0.0f, {55, 0}, 24, one, 1, r));
    std::vector<int> xs;
    for (const auto& st : r.strokes)
        xs.push_back(st.pts[0].x);
    EXPECT_EQ(std::vector<int>({0, 10, 20, 30, 40, 50, 55}), xs);
}

TEST(PDPptBandLayout, TurnsStylesAndSizes)
{
    // A turn of -0.5 rad: horizontal and diagonal bands turn, vertical,
    // corner, centre and outline ones stay unturned.
    const POINT tri[3] = {{0, 0}, {40, 0}, {0, 40}};
    struct Case {
        int32_t style;
        bool turned;
    } cases[] = {{1, true}, {3, true}, {4, true}, {2, false}, {5, false}, {6, false}, {9, false}};
    for (const Case& cs : cases) {
        Recorded flat, turned;
        ASSERT_EQ(1, PDPptLayBandGradient(cs.style, 1, {0, 0}, {40, 40}, 0.0f, {20, 20}, 40, tri, 3, flat));
        ASSERT_EQ(1, PDPptLayBandGradient(cs.style, 1, {0, 0}, {40, 40}, -0.5f, {20, 20}, 40, tri, 3, turned));
        const POINT a = flat.strokes[0].pts[0], b = turned.strokes[0].pts[0];
        EXPECT_EQ(cs.turned, a.x != b.x || a.y != b.y) << cs.style;
    }
    // Unknown styles and variants fail before anything is drawn; the
    // extended record's second family succeeds undrawn.
    Recorded none;
    for (int32_t style : {0, 8, 10, 16, 17, 23, -1})
        EXPECT_EQ(0, PDPptLayBandGradient(style, 1, {0, 0}, {10, 10}, 0, {5, 5}, 10, nullptr, 0, none)) << style;
    for (int32_t variant : {0, 5})
        EXPECT_EQ(0, PDPptLayBandGradient(1, variant, {0, 0}, {10, 10}, 0, {5, 5}, 10, nullptr, 0, none));
    EXPECT_EQ(0, PDPptLayBandGradient(6, 3, {0, 0}, {10, 10}, 0, {5, 5}, 10, nullptr, 0, none));
    EXPECT_TRUE(none.strokes.empty());
    tagPDPptGradientFillEx ex = {};
    ex.nGradientColorType = 2;
    ex.nGradientVariants = 1;
    for (int32_t style : {17, 18, 19, 20, 21, 22}) {
        ex.nGradientStyle = style;
        EXPECT_EQ(1, GradientWindowsRegionEx(0, 0, {0, 0}, {10, 10}, 0, {5, 5}, &ex, nullptr, 0)) << style;
    }
    for (int32_t style : {0, 8, 10, 16, 23, -1}) {
        ex.nGradientStyle = style;
        EXPECT_EQ(0, GradientWindowsRegionEx(0, 0, {0, 0}, {10, 10}, 0, {5, 5}, &ex, nullptr, 0)) << style;
    }
    tagPDPptGradientFill legacy = TwoColours(0, 0xFFFFFF);
    legacy.nGradientStyle = 8;
    legacy.nGradientVariants = 1;
    EXPECT_EQ(0, GradientWindowsRegion(0, 0, {0, 0}, {10, 10}, 0, {5, 5}, &legacy, nullptr, 0));
    // A known style on a context that cannot draw fails.
    legacy.nGradientStyle = 1;
    EXPECT_EQ(0, GradientWindowsRegion(0, 0, {0, 0}, {10, 10}, 0, {5, 5}, &legacy, nullptr, 0));
    ex.nGradientStyle = 5;
    EXPECT_EQ(0, GradientWindowsRegionEx(0, 0, {0, 0}, {10, 10}, 0, {5, 5}, &ex, nullptr, 0));

    // A shape turned half round sweeps its bands backwards: the steps keep
    // their sign and the bands stay on the shape.
    for (int32_t style : {1, 2, 3, 4}) {
        SCOPED_TRACE(style);
        Recorded back;
        ASSERT_EQ(1, PDPptLayBandGradient(style, 1, {0, 0}, {40, 40}, 3.0f, {20, 20}, 40, nullptr, 0, back));
        for (const auto& st : back.strokes)
            for (const POINT& p : st.pts) {
                EXPECT_LT(std::abs(p.x - 20), 100) << p.x;
                EXPECT_LT(std::abs(p.y - 20), 100) << p.y;
            }
    }

    // One entry per pixel of the longer side (a negative side counts by
    // its length), held to what X coordinates reach; a ramp of one entry
    // makes one centre ring.
    EXPECT_EQ(30, PDPptBandRampLength({-30, 12}));
    EXPECT_EQ(0, PDPptBandRampLength({0, 0}));
    EXPECT_EQ(32768, PDPptBandRampLength({INT32_MIN, 5}));
    Recorded one;
    ASSERT_EQ(1, PDPptLayBandGradient(6, 1, {0, 0}, {1, 1}, 0.0f, {0, 0}, 1, nullptr, 0, one));
    EXPECT_EQ(1u, one.strokes.size());
}

tagPDPptXMLGradFill Stops(std::vector<tagPDPptgs>& gs, int32_t style)
{
    tagPDPptXMLGradFill g = {};
    g.GradientStyle = style;
    g.gsCount = int32_t(gs.size());
    g.pGs = gs.data();
    return g;
}

TEST(PDPptXmlGradient, BlendsAndFocus)
{
    struct Blend {
        std::vector<uint32_t> colors;
        std::vector<float> positions;
    };
    auto blend = [](const tagPDPptXMLGradFill& g, bool bDescending) {
        uint32_t* c = nullptr;
        float* p = nullptr;
        uint16_t n = 0;
        Blend out;
        if (PDPptXmlBlend(&g, bDescending, &c, &p, &n)) {
            out.colors.assign(c, c + n);
            out.positions.assign(p, p + n);
        }
        PDFreeMem(c);
        PDFreeMem(p);
        return out;
    };
    // Red (opaque) and blue (half transparent) as ARGB.
    std::vector<tagPDPptgs> gs = {{0x0000FF, 0.0f, 100}, {0xFF0000, 0.5f, 0}};
    const uint32_t red = 0xFFFF0000, blue = 0x7F0000FF;
    EXPECT_EQ(red, MakeARGB(&gs[0]));
    EXPECT_EQ(blue, MakeARGB(&gs[1]));
    EXPECT_EQ(0xFFFFFFFFu, MakeARGB(nullptr));

    Blend b = blend(Stops(gs, 17), false);
    EXPECT_EQ(std::vector<uint32_t>({blue, red}), b.colors);
    EXPECT_EQ(std::vector<float>({0.0f, 1.0f}), b.positions);
    // Path gradients: descending, inverted: the last stop at the edge.
    b = blend(Stops(gs, 19), true);
    EXPECT_EQ(std::vector<uint32_t>({red, blue}), b.colors);
    EXPECT_EQ(std::vector<float>({0.0f, 1.0f}), b.positions);

    // Stops at 20 and 80 are padded with their colours at 0 and 1.
    gs = {{0x0000FF, 0.0f, 80}, {0xFF0000, 0.0f, 20}};
    b = blend(Stops(gs, 17), false);
    EXPECT_EQ(std::vector<float>({0.0f, 0.2f, 0.8f, 1.0f}), b.positions);
    EXPECT_EQ(std::vector<uint32_t>({0xFF0000FF, 0xFF0000FF, red, red}), b.colors);
    gs.clear();
    tagPDPptXMLGradFill empty = Stops(gs, 17);
    EXPECT_TRUE(blend(empty, false).colors.empty());

    // Focus corners by (left, top).
    struct Case {
        int32_t left, top;
        int code;
        POINT focus;
    } cases[] = {{100, 100, 0, {110, 70}}, {0, 100, 1, {10, 70}}, {50, 50, 2, {60, 45}},
                 {100, 0, 3, {110, 20}},   {0, 0, 4, {10, 20}},    {30, 30, -1, {60, 45}}};
    for (const Case& c : cases) {
        tagPDPptXMLGradFill g = {};
        g.gradientMode.path.filltoRect = {c.left, 0, c.top, 0};
        EXPECT_EQ(c.code, GetFillDirection({10, 20}, {100, 50}, &g, nullptr)) << c.left << " " << c.top;
        POINT f = {60, 45};
        CalRctangleCenter({10, 20}, {100, 50}, &g, nullptr, &f);
        EXPECT_EQ(c.focus.x, f.x) << c.left << " " << c.top;
        EXPECT_EQ(c.focus.y, f.y) << c.left << " " << c.top;
    }
    // A bound reaching past the 32-bit range puts the focus at its edge.
    for (const Case& c : cases) {
        tagPDPptXMLGradFill g = {};
        g.gradientMode.path.filltoRect = {c.left, 0, c.top, 0};
        POINT f = {60, 45};
        CalRctangleCenter({INT32_MAX - 10, INT32_MIN + 20}, {100, -50}, &g, nullptr, &f);
        if (c.code == 0 || c.code == 3) {
            EXPECT_EQ(INT32_MAX, f.x) << c.left << " " << c.top;
        }
        if (c.code == 0 || c.code == 1) {
            EXPECT_EQ(INT32_MIN, f.y) << c.left << " " << c.top;
        }
    }
    // Without a focus corner the point and the square's corner stay as
    // the caller had them.
    tagPDPptXMLGradFill none = {};
    none.gradientMode.path.filltoRect = {30, 0, 30, 0};
    POINT kept = {-7, -9};
    CalRctangleCenter({10, 20}, {30, 40}, &none, nullptr, &kept);
    EXPECT_EQ(-7, kept.x);
    EXPECT_EQ(-9, kept.y);
    GpRect square = {-7, -9, 0, 0};
    CalCircleRect({10, 20}, {30, 40}, &none, nullptr, &square);
    EXPECT_EQ(-7, square.X);
    EXPECT_EQ(-9, square.Y);
    EXPECT_EQ(100, square.Width);
    // Code 0: a circle of the diagonal (50) about the bottom right corner.
    none.gradientMode.path.filltoRect = {100, 0, 100, 0};
    CalCircleRect({10, 20}, {30, 40}, &none, nullptr, &square);
    EXPECT_EQ((std::vector<int32_t>{-10, 10, 100, 100}),
              (std::vector<int32_t>{square.X, square.Y, square.Width, square.Height}));
    // The radius is a float: the diagonal of 46 x 2116 (2116.49994...)
    // rounds to 2116.5, a side of 4233.
    CalCircleRect({10, 20}, {46, 2116}, &none, nullptr, &square);
    EXPECT_EQ(4233, square.Width);
    EXPECT_EQ(4233, square.Height);

    // The stop arrays step by step: stop order, a sort of both arrays,
    // the padded fractions and colours.
    std::vector<tagPDPptgs> three = {{0x0000FF, 0.0f, 80}, {0x00FF00, 0.0f, 20}, {0xFF0000, 0.0f, 50}};
    tagPDPptXMLGradFill g3 = Stops(three, 19);
    uint32_t* pc = nullptr;
    uint16_t* pp = nullptr;
    uint16_t nc = 0, np = 0;
    ASSERT_TRUE(GenerateColorArr(&g3, &pc, &nc));
    ASSERT_TRUE(GeneratePositionArr(&g3, &pp, &np));
    ASSERT_EQ(3, nc);
    EXPECT_EQ((std::vector<uint16_t>{80, 20, 50}), std::vector<uint16_t>(pp, pp + np));
    ReverseQuickSort(pp, pc, 0, 2);
    EXPECT_EQ((std::vector<uint16_t>{80, 50, 20}), std::vector<uint16_t>(pp, pp + np));
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF, 0xFF00FF00}), std::vector<uint32_t>(pc, pc + nc));
    QuickSort(pp, pc, 0, 2);
    EXPECT_EQ((std::vector<uint16_t>{20, 50, 80}), std::vector<uint16_t>(pp, pp + np));
    // The same sort on fractions keeps each colour with its position.
    float fractions[3] = {0.8f, 0.2f, 0.5f};
    uint32_t fracColors[3] = {1, 2, 3};
    QuickSortF(fractions, fracColors, 0, 2);
    EXPECT_EQ((std::vector<float>{0.2f, 0.5f, 0.8f}), std::vector<float>(fractions, fractions + 3));
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 1}), std::vector<uint32_t>(fracColors, fracColors + 3));
    // In one pass over the stops as they stand: 80, 20, 50 inverted, the
    // first and last padded with their colours.
    uint32_t* onc = nullptr;
    float* onp = nullptr;
    uint16_t on = 0;
    ASSERT_TRUE(MakeColorPosInfo(&g3, &onc, &onp, &on, true));
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f - 0.8f, 1.0f - 0.2f, 1.0f - 0.5f, 1.0f}), std::vector<float>(onp, onp + on));
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF}),
              std::vector<uint32_t>(onc, onc + on));
    PDFreeMem(onc);
    PDFreeMem(onp);
    // Ends at 0 and 100 uninverted: no padding.
    std::vector<tagPDPptgs> ends = {{0x0000FF, 0.0f, 0}, {0xFF0000, 0.0f, 100}};
    tagPDPptXMLGradFill gEnds = Stops(ends, 17);
    ASSERT_TRUE(MakeColorPosInfo(&gEnds, &onc, &onp, &on, false));
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), std::vector<float>(onp, onp + on));
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}), std::vector<uint32_t>(onc, onc + on));
    PDFreeMem(onc);
    PDFreeMem(onp);
    gEnds.pGs = nullptr;
    EXPECT_FALSE(MakeColorPosInfo(&gEnds, &onc, &onp, &on, false));
    EXPECT_FALSE(MakeColorPosInfo(nullptr, &onc, &onp, &on, false));
    float* pf = nullptr;
    uint16_t nf = 0;
    ASSERT_TRUE(AdjustPositionInfo(&g3, pp, np, &pf, &nf, true, false));
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f - 0.2f, 1.0f - 0.5f, 1.0f - 0.8f, 1.0f}), std::vector<float>(pf, pf + nf));
    uint32_t* padded = nullptr;
    uint16_t npad = 0;
    ASSERT_TRUE(AdjustColorInfo(&g3, pc, nc, pp, np, pf, nf, &padded, &npad, false));
    EXPECT_EQ((std::vector<uint32_t>{0xFF00FF00, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000}),
              std::vector<uint32_t>(padded, padded + npad));
    EXPECT_FALSE(AdjustPositionInfo(&g3, pp, 0, &pf, &nf, false, false));
    EXPECT_FALSE(AdjustColorInfo(&g3, nullptr, nc, pp, np, pf, nf, &padded, &npad, false));
    PDFreeMem(padded);
    PDFreeMem(pf);
    PDFreeMem(pp);
    PDFreeMem(pc);
    EXPECT_FALSE(GenerateColorArr(nullptr, &pc, &nc));
    three.clear();
    tagPDPptXMLGradFill g0 = Stops(three, 19);
    EXPECT_FALSE(GeneratePositionArr(&g0, &pp, &np));
    // Counted stops that are not there.
    g0.gsCount = 3;
    g0.pGs = nullptr;
    EXPECT_FALSE(GenerateColorArr(&g0, &pc, &nc));
    EXPECT_FALSE(GeneratePositionArr(&g0, &pp, &np));

    // A record of more stops than a 16-bit signed index reaches keeps the
    // first 32767: the sort never indexes before its arrays.
    std::vector<tagPDPptgs> many(40000, tagPDPptgs{0x123456, 0.0f, 50});
    many[39999].Position = 0;
    tagPDPptXMLGradFill gm = Stops(many, 19);
    uint32_t* mc = nullptr;
    float* mp = nullptr;
    uint16_t mn = 0;
    ASSERT_TRUE(PDPptXmlBlend(&gm, true, &mc, &mp, &mn));
    EXPECT_EQ(32767 + 2, mn);
    PDFreeMem(mc);
    PDFreeMem(mp);
}

TEST(PDPptOutlineRaster, ColourTableAndDistances)
{
    // Opaque red at the outline to opaque blue at the centre.
    const uint32_t colors[2] = {0xFFFF0000, 0xFF0000FF};
    const float pos[2] = {0.0f, 1.0f};
    RepaireXMLColors(colors, pos, 2);
    EXPECT_EQ(0xFFFF0000u, colorTable[0]);
    EXPECT_EQ(0xFF7F007Fu, colorTable[512]);
    EXPECT_EQ(0xFF0000FEu, colorTable[1023]);
    EXPECT_EQ(1024, colorSum);
    // Stops at 0.25 and 0.75: flat ends.
    const float inner[2] = {0.25f, 0.75f};
    RepaireXMLColors(colors, inner, 2);
    EXPECT_EQ(768, colorSum);
    for (int i : {0, 100, 256})
        EXPECT_EQ(0xFFFF0000u, colorTable[i]) << i;
    for (int i : {768, 900, 1023})
        EXPECT_EQ(0xFF0000FFu, colorTable[i]) << i;
    EXPECT_NE(0xFFFF0000u, colorTable[300]);
    // Positions outside 0 to 1 (hostile stops) stay within the table.
    const float wild[2] = {-3.0f, 700.0f};
    RepaireXMLColors(colors, wild, 2);
    EXPECT_EQ(0xFFFF0000u, colorTable[0]);
    EXPECT_EQ(716800, colorSum) << "the last stop's index as it is";
    // Both at the far end: every entry the first colour, none past the
    // table.
    const float far[2] = {1.0f, 1.0f};
    RepaireXMLColors(colors, far, 2);
    EXPECT_EQ(0xFFFF0000u, colorTable[1023]);
    // A stop closer than an entry to the first: its mix is held to the
    // stop's own colour, none outside the two.
    const uint32_t three[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    const float close[3] = {0.0f, 0.0005f, 1.0f};
    RepaireXMLColors(three, close, 3);
    EXPECT_EQ(0xFF00FF00u, colorTable[1]);

    struct Case {
        POINT p, a, b;
        int32_t distance;
        POINT foot;
    } cases[] = {
        {{3, 4}, {0, 0}, {0, 0}, 5, {0, 0}},      {{7, 2}, {3, -5}, {3, 9}, 4, {3, 2}},
        {{7, 2}, {-1, 6}, {9, 6}, 4, {7, 6}},     {{0, 10}, {0, 0}, {10, 10}, 7, {5, 5}},
        {{10, 0}, {0, 0}, {10, 20}, 8, {2, 4}},
    };
    for (const Case& c : cases) {
        POINT foot = {};
        EXPECT_EQ(c.distance, DistancePointLine(c.p, c.a, c.b, &foot)) << c.p.x << "," << c.p.y;
        EXPECT_EQ(c.foot.x, foot.x) << c.p.x << "," << c.p.y;
        EXPECT_EQ(c.foot.y, foot.y) << c.p.x << "," << c.p.y;
    }
    POINT foot;
    EXPECT_GT(DistancePointLine({INT32_MAX, INT32_MIN}, {INT32_MIN, 0}, {0, INT32_MAX}, &foot), 0);
}

std::u16string Text(const uint16_t* p, int32_t n)
{
    return std::u16string(reinterpret_cast<const char16_t*>(p), size_t(n));
}

TEST(PDPptTextHelpers, CharsetsAndFooters)
{
    struct {
        int32_t id;
        int charset;
    } charsets[] = {{0x0809, 0},   {0x0804, 134}, {0x0411, 128}, {0x0000, 1},   {0x0419, 204},
                    {0x040D, 177}, {0x041F, 162}, {0x0401, 178}, {0x0412, 129}, {0x0C1A, 238}};
    for (const auto& c : charsets)
        EXPECT_EQ(c.charset, OfficeLanguageIDToCharset(c.id)) << std::hex << c.id;

    struct Case {
        std::u16string in;
        int32_t slide;
        int32_t result;
        std::u16string out;
    } cases[] = {
        {u"Page \u2039#\u203A", 3, 15, u"Page 0000000003"},
        {u"A\u2039#\u203AB", 42, 12, u"A0000000042B"},
        {u"x \u2039date\u203A y", 3, 4, u"x  y"},
        {u"No end \u2039#", 3, 9, u"No end \u2039#"},
        {u"\u2039#\u203A", 3, 0, u"\u2039#\u203A"},
        {u"\u2039a\u2039#\u203A!", 7, 13, u"\u2039a0000000007!"},
    };
    for (const Case& c : cases) {
        g_nCurrentSlide = c.slide;
        const int32_t n = int32_t(c.in.size());
        auto* text = static_cast<uint16_t*>(PDAllocMem0(DWORD(n) * 2 + 2));
        for (int32_t i = 0; i < n; ++i)
            text[i] = c.in[size_t(i)];
        const int32_t result = ParserFooter(&text, n);
        EXPECT_EQ(c.result, result);
        const int32_t shown = result == 0 ? n : result;
        EXPECT_EQ(c.out, Text(text, shown));
        EXPECT_EQ(0, text[shown]);
        PDFreeMem(text);
    }
    uint16_t* none = nullptr;
    EXPECT_EQ(0, ParserFooter(&none, 5));
    g_nCurrentSlide = 0;
}

// The text-record conversions have no importer behind them: every id and
// conversion is 0 and every object null, whatever they are handed.
TEST(PDPptTextHelpers, TextRecordConversionsGiveNothing)
{
    const uint32_t kIds[] = {GenPDTextBoxID(nullptr, nullptr),      GenPDParagraphID(nullptr, nullptr),
                             GenPDRulerID(nullptr, nullptr),        GenPDStringObjectID(nullptr, nullptr),
                             GenPDFontID(nullptr, nullptr),         GenPDBulletFontID(nullptr, nullptr),
                             ConvertPptLogFont(nullptr, nullptr),   ConvertPptTextRun(nullptr, nullptr),
                             ConvertPptBulletChar(nullptr, nullptr), ConvertPDTextRunData(nullptr, nullptr)};
    for (uint32_t id : kIds)
        EXPECT_EQ(0u, id);
    EXPECT_EQ(nullptr, ConvertPptTextBox(nullptr, nullptr));
    EXPECT_EQ(nullptr, ConvertPptRuler(nullptr, nullptr));
    EXPECT_EQ(nullptr, ConvertPptParagraph(nullptr, nullptr));
    EXPECT_EQ(0, TestPptLogFont(nullptr, nullptr, nullptr, 0xFFFFFFFF, 3));
}

}  // namespace
