// Every geometry builder of the autoshape family on hostile input: any
// shape id, flips, boxes from empty to 65535 pixels and beyond, adjust
// lists that are absent, short, or hold NaN, infinities and huge values.
// Every point a builder hands out is read, so a count past its array or an
// unset point shows under the sanitizers.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/shapes/PDShapeActionButtons.h"
#include "docshare/shapes/PDShapeBentArrows.h"
#include "docshare/shapes/PDShapeCurvedArrows.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "docshare/shapes/PDShapeRibbons.h"
#include "docshare/shapes/PDShapeScrolls.h"
#include "docshare/shapes/PDShapeWave.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns one input into a shape id, a box, flips and up to 255 adjust values, then runs the
// builders on them one after another. The GetAdj builders come first; those returning an array
// have it read and freed by Consume. The outline builders, which need at least three adjust
// values, gather their points in one vector that is summed at the end. The action button glyphs
// follow for every input that gets this far. Sums end in this volatile variable, so the compiler
// can't drop the reads.
volatile int64_t g_sink;

// Takes ownership of the block: it reads n points and then frees p. A null p skips the loop
// whatever n holds, so a builder that gave up needs no check by the caller.
template <typename P>
void Consume(P* p, DWORD n)
{
    int64_t sum = 0;
    for (DWORD i = 0; p && i < n; ++i)
        sum += int64_t(p[i].x) + p[i].y;
    g_sink = sum;
    PDFreeMem(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Four selector bytes and sixteen box bytes are required, which also keeps size - 20 below
    // from wrapping.
    if (size < 20)
        return 0;
    const uint8_t type = data[0], flips = data[1], nAdj = data[2], mode = data[3];
    int32_t box[4];
    std::memcpy(box, data + 4, sizeof(box));
    // Most boxes are of a drawable size; the mode byte lets some through
    // whole.
    if (!(mode & 1))
        for (int32_t& v : box)
            v = int32_t(uint32_t(v) % 65536u);
    // The corners aren't sorted: even after the modulo, left may be 500 and right 100, so builders
    // meet reversed boxes. A corner of -1 becomes 65535.
    const tagPDRect r = {box[0], box[1], box[2], box[3]};
    float adj[255] = {};
    const size_t have = std::min<size_t>((size - 20) / 4, 255);
    std::memcpy(adj, data + 20, have * 4);
    // The count is capped by the floats present: 30 input bytes hold two whole floats, so nAdj = 8
    // gives n = 2.
    const uint8_t n = uint8_t(std::min<size_t>(nAdj, have));
    // n stays as it is when the list is withheld, so builders can get a null pointer with a count
    // above zero.
    float* pAdj = (mode & 2) ? nullptr : adj;
    const uint8_t h = flips & 1, v = (flips >> 1) & 1;
    SIZE orgnl = {LONG(data[4] | (data[5] << 8)), LONG(data[6] | (data[7] << 8))};
    SIZE* pOrgnl = (mode & 4) ? &orgnl : nullptr;

    DWORD count = 0;
    // Each count is read after its builder has run.
    tagPDPoint* poly = GetAdjPolygon(type, r, n, pAdj, h, v, &count, pOrgnl);
    // The call and this read are separate statements because function arguments have no fixed
    // order of evaluation; nested, the old count could be passed.
    Consume(poly, count);
    DWORD ew = 0, eh = 0, dist = 0;
    GetAdjRoundRect(type, r, n, pAdj, h, v, &ew, &eh, pOrgnl);
    GetAdjBevel(type, r, n, pAdj, h, v, &dist);
    tagPDRect e = {};
    tagPDPoint a = {}, b = {};
    GetAdjArc(r, n, pAdj, h, v, &e, &a, &b);
    int32_t w32 = 0, h32 = 0, t32 = 0;
    GetAdjCube(r, n, pAdj, h, v, &e, &w32, &h32, pOrgnl);
    GetAdjCan(r, n, pAdj, h, v, &e, &h32);
    GetAdjDoubleBracket(r, n, pAdj, h, v, &w32, &h32, pOrgnl);
    GetAdjDoubleBrace(r, n, pAdj, h, v, &w32, &h32, pOrgnl);
    GetAdjPlaque(r, n, pAdj, h, v, &w32, &h32, pOrgnl);
    GetAdjSingleBracket(type, r, n, pAdj, h, v, &w32, &h32);
    GetAdjSingleBrace(type, r, n, pAdj, h, v, &w32, &h32, &t32);
    GetAdjCaption(type, r, n, pAdj, h, v, &ew, &eh);
    DWORD* pNum = nullptr;
    DWORD nLines = 0;
    tagPDPoint* pp = GetAdjPolyPolyline(type, r, n, pAdj, h, v, &pNum, &nLines);
    // pNum holds one count per line and pp the points of all lines end to end: counts of 4 and 3
    // make 7 points to read.
    DWORD total = 0;
    for (DWORD i = 0; pp && i < nLines; ++i)
        total += pNum[i];
    Consume(pp, total);
    PDFreeMem(pNum);
    tagPDPoint* rounded = GetAdjRoundedRectangularCallout(r, n, pAdj, h, v);
    Consume(rounded, rounded ? 3 : 0);
    tagPDRect bubbles[3] = {};
    GetAdjCloudCallout(r, n, pAdj, h, v, &bubbles[0], &bubbles[1], &bubbles[2]);
    tagPDPoint* measure = GetAdjMeasure(r, n, pAdj, h, v, adj[0], &count);
    Consume(measure, count);
    tagPDPoint16* straight = GetAdjStraightConnector(r, n, pAdj, h, v, &count);
    Consume(straight, count);
    tagPDPoint16* elbow = GetAdjElbowConnector(r, n, pAdj, h, v, adj[0], &count);
    Consume(elbow, count);

    // The outlines the curved, circular, bent, U-turn and striped arrows'
    // the waves', the ribbons' and the scrolls' painters build from the box
    // and their values.
    if (pAdj && n >= 3) {
        const POINT pos = {r.left, r.top};
        // Subtracted in 64 bits, since corners at -2000000000 and 2000000000 lie further apart
        // than 32 bits can hold.
        const SIZE sz = {LONG(int64_t(r.right) - r.left), LONG(int64_t(r.bottom) - r.top)};
        tagPDCurvedArrowMeasures m = {};
        tagPDCurvedBand front = {}, back = {};
        std::vector<POINT> pts;
        const int curved = 45 + (type & 3);
        // The bands are built from m, so they wait for the measures to succeed.
        if (PDCurvedArrowMeasures(curved, pos, sz, pAdj, &m) && PDCurvedArrowBands(curved, pos, sz, m, &front, &back)) {
            PDCurvedBandPoints(front, pts);
            PDCurvedBandPoints(back, pts);
        }
        tagPDRect layout = {};
        int arc = 0;
        PDCircularArrowOutline(pos, sz, pAdj, flips & 4, pts, &layout, &arc);
        std::vector<POINT> bent;
        PDBentArrowOutline(41 + (type & 1), sz, pAdj, bent);
        // Starts without values, and all fifteen entries are copied into pts and read, so the
        // builder has to set each one.
        POINT stripes[15];
        PDStripedArrowVertices(sz, pAdj, flips & 8, stripes);
        pts.insert(pts.end(), bent.begin(), bent.end());
        pts.insert(pts.end(), stripes, stripes + 15);
        std::vector<POINT> wave;
        PDWaveOutline(type & 1 ? 720.0 : 360.0, pos, sz, pAdj, wave);
        pts.insert(pts.end(), wave.begin(), wave.end());
        tagPDRibbonParts ribbon;
        const POINT centre = {int32_t((int64_t(r.left) + r.right) / 2), int32_t((int64_t(r.top) + r.bottom) / 2)};
        if (PDRibbonParts(97 + (type & 1), centre, pos, sz, pAdj, flips & 16, &ribbon)) {
            for (const std::vector<POINT>* part :
                 {&ribbon.end, &ribbon.fold, &ribbon.band, &ribbon.edge, &ribbon.silhouette, &ribbon.banner})
                pts.insert(pts.end(), part->begin(), part->end());
        }
        tagPDCurvedRibbonParts curvedRibbon;
        if (PDCurvedRibbonParts(99 + (type & 1), centre, pos, sz, pAdj, &curvedRibbon)) {
            for (const std::vector<POINT>* part :
                 {&curvedRibbon.end, &curvedRibbon.fold, &curvedRibbon.band, &curvedRibbon.silhouette})
                pts.insert(pts.end(), part->begin(), part->end());
        }
        tagPDScrollFaces scroll;
        if (PDScrollFaces(101 + (type & 1), pos, sz, pAdj, pOrgnl, flips & 32, &scroll)) {
            pts.insert(pts.end(), scroll.silhouette.begin(), scroll.silhouette.end());
            for (const std::vector<POINT>& face : scroll.face)
                pts.insert(pts.end(), face.begin(), face.end());
        }
        int64_t sum = 0;
        for (const POINT& p : pts)
            sum += int64_t(p.x) + p.y;
        g_sink = sum;
    }
    // The action buttons' glyphs on extents from the box.
    std::vector<POINT> glyph;
    // The remainder keeps the id within 126 to 136: type 25 gives 129.
    PDActionButtonGlyph(126 + type % 11, double(int64_t(r.right) - r.left), double(int64_t(r.bottom) - r.top), glyph);
    int64_t gsum = 0;
    for (const POINT& p : glyph)
        gsum += int64_t(p.x) + p.y;
    g_sink = gsum;
    return 0;
}
