// Freeform code sequences: what each flattening rule makes of a list of
// points and segment codes, and how the multi-path walk of newer documents
// cuts a list into paths and sub-paths, bad markers included.
#include <gtest/gtest.h>

#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/shapes/PDShapeFamily.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Seven points whose cubics are visibly curved: a curve flattens to many
// more points than its four.
const POINT kPts[] = {{0, 0}, {0, 400}, {400, 400}, {400, 0}, {800, 0}, {800, 400}, {400, 800}};

// The expected polyline, written as pieces: "P3" is point 3, "C0123" the
// cubic from point 0 through 1 and 2 to 3 without its first point.
Points Expect(const std::vector<std::string>& pieces)
{
    // Each digit is an index into kPts, so only 0 to 6 may be used; nothing here checks that. The
    // digits need not ascend: "C1230" runs from point 1 through 2 and 3 back to point 0.
    Points out;
    for (const std::string& s : pieces) {
        if (s[0] == 'P') {
            const POINT& p = kPts[s[1] - '0'];
            out.push_back({p.x, p.y});
            continue;
        }
        GemIntPoint bezier[4];
        for (int k = 0; k < 4; ++k)
            bezier[k] = {kPts[s[1 + k] - '0'].x, kPts[s[1 + k] - '0'].y};
        int n = 0;
        // The result is compared point for point, so PDFlattenFreeform has to yield exactly the
        // points this call yields for the same four.
        GemIntPoint* flat = BezierToPolyline2(bezier, 4, &n, 0.0);
        EXPECT_NE(nullptr, flat);
        // More than four points proves that a flattened curve cannot be mistaken for its own four
        // points copied out as plain ones.
        EXPECT_GT(n, 4) << s << " is not curved";
        // Starts at 1 because the piece before has already put the curve's first point out: in
        // "C0123", "C3456" point 3 appears once.
        for (int i = 1; flat && i < n; ++i)
            out.push_back({flat[i].x, flat[i].y});
        // This buffer goes back through std::free, while the one from PDFlattenFreeform in Flatten
        // goes back through PDFreeMem; the two must not be swapped.
        std::free(flat);
    }
    return out;
}

// Runs one list over the first codes.size() points of kPts, so a list may hold seven codes at
// most. Success is checked here, which leaves the callers only the points to compare.
Points Flatten(int nKind, std::vector<LONG> codes)
{
    POINT* p = nullptr;
    // A count that no case yields, so the call has to write its own.
    DWORD n = 12345;
    EXPECT_EQ(1, PDFlattenFreeform(nKind, DWORD(codes.size()), kPts, codes.data(), &p, &n));
    Points out;
    for (DWORD i = 0; p && i < n; ++i)
        out.push_back({p[i].x, p[i].y});
    PDFreeMem(p);
    return out;
}

TEST(PDShapeFreeform, CodeSequencesFlatten)
{
    const int P = PD_FREEFORM_PLAIN, X = PD_FREEFORM_XML, E = PD_FREEFORM_EX;
    // The same codes read differently by kind. With {0, 3, 1, 1, 0} the newer form skips point 1
    // in the output but still starts the cubic there, hence "C1234" with no "P1" before it. The
    // extended form puts the first point out once more at the end, so its lists finish with "P0".
    struct Case {
        const char* name;
        int kind;
        std::vector<LONG> codes;
        std::vector<std::string> want;
    } cases[] = {
        {"one cubic", P, {0, 1, 1, 1}, {"P0", "C0123"}},
        {"one cubic, newer documents", X, {0, 1, 1, 1}, {"P0", "C0123"}},
        {"end point read again by its own code", P, {0, 1, 1, 0, 0}, {"P0", "C0123", "P3", "P4"}},
        {"second-to-last point closes on the first", P, {0, 0, 1, 1}, {"P0", "P1", "C1230"}},
        {"second-to-last, next not a control", P, {0, 0, 1, 0}, {"P0", "P1", "P2", "P3"}},
        {"last point curve code: a point", P, {0, 0, 0, 5}, {"P0", "P1", "P2", "P3"}},
        {"other codes start a curve but mark no control", P, {0, 3, 1, 3, 0}, {"P0", "C0123", "P3", "P4"}},
        {"other codes never control", P, {0, 3, 3, 0}, {"P0", "P1", "P2", "P3"}},
        {"first code never read", P, {9, 0, 0}, {"P0", "P1", "P2"}},
        {"newer documents: 6 ends the list", X, {0, 0, 6, 0, 0}, {"P0", "P1"}},
        {"newer documents: other codes skip the point", X, {0, 3, 0, 2, 0}, {"P0", "P2", "P4"}},
        {"newer documents: 3 is no curve start", X, {0, 3, 1, 1, 0}, {"P0", "C1234", "P4"}},
        {"extended: any code starts a curve, closes on the first", E, {0, 2, 0, 0, 0}, {"P0", "C0123", "P4", "P0"}},
        {"extended: curve too close to the end is a point", E, {0, 0, 0, 1}, {"P0", "P1", "P2", "P3", "P0"}},
        {"extended: two cubics", E, {0, 1, 0, 0, 7, 0, 0}, {"P0", "C0123", "C3456", "P0"}},
        {"extended: a code near the end is a point", E, {0, 1, 1, 1, 7, 0}, {"P0", "C0123", "P4", "P5", "P0"}},
        {"single point", P, {0}, {"P0"}},
        {"single point, extended", E, {0}, {"P0", "P0"}},
    };
    for (Case& c : cases) {
        // The fixture's points run out at seven.
        ASSERT_LE(c.codes.size(), 7u) << c.name;
        EXPECT_EQ(Expect(c.want), Flatten(c.kind, c.codes)) << c.name;
    }
}

// An empty list is an empty polyline; one that would hold more points
// than the renderer's fills and shadows take fails instead of growing on.
TEST(PDShapeFreeform, EmptyAndOversizedLists)
{
    // Both outputs start with junk values, so the checks below show that an empty list resets them
    // rather than leaving them alone.
    POINT* p = reinterpret_cast<POINT*>(1);
    DWORD n = 7;
    EXPECT_EQ(1, PDFlattenFreeform(PD_FREEFORM_PLAIN, 0, nullptr, nullptr, &p, &n));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(0u, n);
    // Null arrays are accepted above only because the count is zero; with three points announced
    // they are a failure.
    EXPECT_EQ(0, PDFlattenFreeform(PD_FREEFORM_PLAIN, 3, nullptr, nullptr, &p, &n));

    // Exactly as many points as the limit allows, laid out on a grid 1000 wide: point 1234 is
    // (234, 1). With all codes zero each point comes out once, so the count out equals the count
    // in.
    std::vector<POINT> pts(kGemMaxVertices);
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = {LONG(i % 1000), LONG(i / 1000)};
    std::vector<LONG> codes(pts.size(), 0);
    // All of them fit; closed on its first point, the extended form's do not.
    EXPECT_EQ(1, PDFlattenFreeform(PD_FREEFORM_PLAIN, DWORD(pts.size()), pts.data(), codes.data(), &p, &n));
    EXPECT_EQ(DWORD(kGemMaxVertices), n);
    PDFreeMem(p);
    // The closing point makes kGemMaxVertices + 1. p still holds the freed address from the call
    // before, so the null check also shows that a failing call clears it.
    EXPECT_EQ(0, PDFlattenFreeform(PD_FREEFORM_EX, DWORD(pts.size()), pts.data(), codes.data(), &p, &n));
    EXPECT_EQ(nullptr, p);
}

// Paths as (start, first point, end, no line, no fill, sub-paths).
struct Path {
    // All three are indices into the codes: s is that of the opening 7, first lies four further
    // on, behind the 7 and its three flags, and end is that of the closing 8, which is not part of
    // the path.
    DWORD s, first, end;
    bool noLine, noFill;
    DWORD subs;
    bool operator==(const Path& o) const
    {
        return s == o.s && first == o.first && end == o.end && noLine == o.noLine && noFill == o.noFill &&
               subs == o.subs;
    }
};

// Lets gtest print the fields of a path when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Path& p)
{
    return os << "{" << p.s << "," << p.first << "," << p.end << "," << p.noLine << "," << p.noFill << ","
              << p.subs << "}";
}

// nMax is both the size of the output array and the limit handed to the walk, so the two cannot
// disagree.
std::vector<Path> Walk(const std::vector<LONG>& codes, DWORD nMax = 16)
{
    std::vector<tagPDFreeformPath> out(nMax);
    const DWORD n = PDWalkFreeformPaths(DWORD(codes.size()), codes.data(), out.data(), nMax);
    std::vector<Path> paths;
    for (DWORD k = 0; k < n; ++k)
        paths.push_back({out[k].nStart, out[k].nFirst, out[k].nEnd, out[k].bNoLine, out[k].bNoFill,
                         PDFreeformSubPathCount(out[k], codes.data())});
    return paths;
}

TEST(PDShapeFreeform, MultiPathWalk)
{
    // In the wanted paths a first flag of 0 means no line and a third flag of 0 no fill: {7, 0, 0,
    // 1, ...} has no line but keeps its fill. A path with nothing between flags and 8 is still
    // reported, with first equal to end and no sub-paths.
    struct Case {
        const char* name;
        std::vector<LONG> codes;
        std::vector<Path> want;
    } cases[] = {
        {"one path, two sub-paths", {7, 1, 0, 1, 2, 0, 0, 2, 0, 0, 8}, {{0, 4, 10, false, false, 2}}},
        {"first sub-path starts whatever its code", {7, 1, 0, 1, 0, 0, 8}, {{0, 4, 6, false, false, 1}}},
        {"no line, no fill", {7, 0, 1, 0, 2, 0, 8}, {{0, 4, 6, true, true, 1}}},
        {"two paths, entries between them skipped",
         {7, 1, 1, 1, 2, 0, 8, 0, 0, 7, 0, 0, 1, 2, 2, 8},
         {{0, 4, 6, false, false, 1}, {9, 13, 15, true, false, 2}}},
        {"leading entries skipped", {0, 0, 7, 1, 0, 1, 2, 8}, {{2, 6, 7, false, false, 1}}},
        {"no points between 7 and 8: no sub-path", {7, 1, 0, 1, 8}, {{0, 4, 4, false, false, 0}}},
        {"an 8 among the flags is no marker", {7, 8, 0, 8, 2, 8}, {{0, 4, 5, false, false, 1}}},
        {"a 7 among the flags starts the path over", {7, 1, 7, 1, 0, 1, 2, 8}, {{2, 6, 7, false, false, 1}}},
        {"an 8 with no 7 open is ignored", {8, 7, 1, 0, 1, 2, 8}, {{1, 5, 6, false, false, 1}}},
        {"a second 8 after a path is ignored", {7, 1, 0, 1, 2, 8, 8, 7, 1, 0, 1, 2, 8},
         {{0, 4, 5, false, false, 1}, {7, 11, 12, false, false, 1}}},
        {"leading entries past the list", {7, 1, 0}, {}},
        {"leading entries end the list: no 8", {7, 1, 0, 1}, {}},
        {"path never ended", {7, 1, 0, 1, 2, 0, 0}, {}},
        {"a 7 before the open path's 8 starts the path over",
         {7, 1, 0, 1, 2, 0, 8, 7, 1, 0, 1, 2, 7, 1, 0, 1, 2, 8},
         {{0, 4, 6, false, false, 1}, {12, 16, 17, false, false, 1}}},
        {"no markers", {0, 1, 2, 0}, {}},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.want, Walk(c.codes)) << c.name;
    // No more paths than the caller has room for.
    EXPECT_EQ(1u, Walk({7, 1, 0, 1, 2, 8, 7, 1, 0, 1, 2, 8}, 1).size());
    // Null codes and no room for output give no paths, even with a count of four.
    EXPECT_EQ(0u, PDWalkFreeformPaths(4, nullptr, nullptr, 0));
}

TEST(PDShapeFreeform, SubPathsSplitAtCode2)
{
    const std::vector<LONG> codes = {7, 1, 0, 1, 2, 0, 1, 2, 2, 0, 8};
    std::vector<std::pair<DWORD, DWORD>> subs;
    // Each end is the next begin, so the walk finishes only if every call returns more than b. The
    // code at b itself must therefore not count as a split: from 7, where a 2 stands, the end is
    // the next 2 at 8, and from 8 it is the limit 10.
    for (DWORD b = 4; b < 10;) {
        const DWORD e = PDFreeformSubPathEnd(codes.data(), b, 10);
        subs.push_back({b, e});
        b = e;
    }
    // A 2 right after a 2 makes a sub-path of one point.
    const std::vector<std::pair<DWORD, DWORD>> want = {{4, 7}, {7, 8}, {8, 10}};
    EXPECT_EQ(want, subs);
}

}  // namespace
