/*
 * Turns the small drawing values (points, rectangles, curves, colour tables, times, variants) into
 * a compact byte stream and back. The base is a pair of variable-length integer codecs. Points
 * store their second coordinate as a step from the first, and shapes and lists store each further
 * point as a step from the one before, so nearby coordinates take few bytes. Each writer, reader
 * and size estimate walks the same fields in the same order and has to change together with the
 * others. Lists own their heap block; a stored count that does not fit, or a failed allocation,
 * reads back as an empty list.
 */
#include "docshare/format/data/PDValueTypes.h"

#include <cstring>

namespace {

// The byte starts at 0, so if the archive stores nothing the result is 0. That has no continuation
// bit and therefore also ends the loops of the compact integer readers.
uint8_t ReadOneByte(CPDArchive& ar)
{
    uint8_t b = 0;
    ar >> b;
    return b;
}

// a + b with two's-complement wrap, as the stored steps were formed.
int32_t AddWrap(int32_t a, int32_t b)
{
    // Goes through unsigned because signed overflow is undefined in C++, and sums built from
    // stream data can pass the 32-bit range.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// b - a, clamped to what a compact signed integer holds.
int32_t Step(int32_t a, int32_t b)
{
    // The subtraction is done in 64 bits, so that even coordinates at opposite ends of the int32
    // range reach Clamp with their true difference.
    return CPDInt32::Clamp(static_cast<int64_t>(b) - a);
}

// b - a with two's-complement wrap: the step between two neighbours of a
// list or the two corners of a rectangle, which the reader adds back with
// AddWrap. It is not clamped itself: only its x and its y - x are stored,
// each clamped as a compact integer when written, so a y step may reach
// twice the compact range.
int32_t Delta(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}

// Exact comparison of both coordinates; no tolerance is applied.
bool SamePoint(const tagPDPoint& a, const tagPDPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// Whether nCount entries of nEntry bytes fit in a block the heap gives and
// in what the archive still holds at nMinBytes per entry.
bool CountFits(uint32_t nCount, DWORD nEntry, CPDArchive* pAr, DWORD nMinBytes)
{
    // The product is formed in 64 bits so a large count cannot wrap round to a small size. For
    // 8-byte entries the largest count that passes is 268435455; one more gives exactly 0x80000000
    // and is refused.
    if (static_cast<uint64_t>(nCount) * nEntry >= 0x80000000ull)
        return false;
    // With an archive given, a count read from the stream is also held against the bytes left,
    // before memory is allocated for it. Callers with no archive pass null and skip this test.
    return !pAr || static_cast<uint64_t>(nCount) * nMinBytes <= pAr->Remaining();
}

} // namespace

bool PDSameFloat(float a, float b)
{
    uint32_t ua = 0;
    uint32_t ub = 0;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return ua == ub;
}

// --- Compact integers -----------------------------------------------------

void CPDUInt32::Write(CPDArchive& ar, uint32_t v)
{
    // Seven bits per byte, highest group first; 0x80 on a byte says that another follows. 300
    // becomes 0x82 0x2C: 300 >> 7 is 2, and the low seven bits are 44.
    uint8_t ab[5];
    int n = 0;
    if (v < (1u << 7)) {
        ab[n++] = static_cast<uint8_t>(v);
    } else if (v < (1u << 14)) {
        ab[n++] = static_cast<uint8_t>(0x80 | (v >> 7));
        ab[n++] = static_cast<uint8_t>(v & 0x7F);
    } else if (v < (1u << 21)) {
        ab[n++] = static_cast<uint8_t>(0x80 | (v >> 14));
        ab[n++] = static_cast<uint8_t>(0x80 | ((v >> 7) & 0x7F));
        ab[n++] = static_cast<uint8_t>(v & 0x7F);
    } else if (v < (1u << 28)) {
        ab[n++] = static_cast<uint8_t>(0x80 | (v >> 21));
        ab[n++] = static_cast<uint8_t>(0x80 | ((v >> 14) & 0x7F));
        ab[n++] = static_cast<uint8_t>(0x80 | ((v >> 7) & 0x7F));
        ab[n++] = static_cast<uint8_t>(v & 0x7F);
    } else {
        // Four groups of seven cover the top 28 bits, which leaves four for the fifth byte, and
        // those go into its high half. 0xFFFFFFFF is written as FF FF FF FF F0.
        ab[n++] = static_cast<uint8_t>(0x80 | (v >> 25));
        ab[n++] = static_cast<uint8_t>(0x80 | ((v >> 18) & 0x7F));
        ab[n++] = static_cast<uint8_t>(0x80 | ((v >> 11) & 0x7F));
        ab[n++] = static_cast<uint8_t>(0x80 | ((v >> 4) & 0x7F));
        ab[n++] = static_cast<uint8_t>((v & 0x0F) << 4);
    }
    ar.Write(ab, static_cast<DWORD>(n));
}

uint32_t CPDUInt32::Read(CPDArchive& ar)
{
    uint8_t b = ReadOneByte(ar);
    uint32_t v = b & 0x7Fu;
    // Stops at the first byte without 0x80, and after five bytes in any case, so damaged input
    // cannot keep it reading. 0x82 0x2C gives 2, then (2 << 7) | 44 = 300.
    for (int i = 1; i < 5 && (b & 0x80); ++i) {
        b = ReadOneByte(ar);
        // The fifth byte has no continuation bit: its top bit is data, and only its high four bits
        // count. It must be handled before the ordinary seven-bit step.
        if (i == 4)
            return (v << 4) | (b >> 4);
        v = (v << 7) | (b & 0x7Fu);
    }
    return v;
}

DWORD CPDUInt32::Estimate(uint32_t v)
{
    return v < (1u << 14) ? 2 : (v < (1u << 21) ? 3 : 4);
}

void CPDInt32::Write(CPDArchive& ar, int32_t value)
{
    // Clamped first, because the longest form has room for only 7 + 7 + 7 + 8 = 29 bits including
    // the sign; a value outside that would lose its top bits and read back as another number.
    const int32_t v = Clamp(value);
    const uint32_t u = static_cast<uint32_t>(v);
    uint8_t ab[4];
    int n = 0;
    // One byte holds -64 to 63, not 0 to 127, because bit 6 is the sign. 100 therefore takes two
    // bytes, 0x80 0x64; as the single byte 0x64 it would read back as -28.
    if (v >= -64 && v <= 63) {
        ab[n++] = static_cast<uint8_t>(u & 0x7F);
    } else if (v >= -8192 && v <= 8191) {
        ab[n++] = static_cast<uint8_t>(0x80 | ((u >> 7) & 0x7F));
        ab[n++] = static_cast<uint8_t>(u & 0x7F);
    } else if (v >= -(1 << 20) && v <= (1 << 20) - 1) {
        ab[n++] = static_cast<uint8_t>(0x80 | ((u >> 14) & 0x7F));
        ab[n++] = static_cast<uint8_t>(0x80 | ((u >> 7) & 0x7F));
        ab[n++] = static_cast<uint8_t>(u & 0x7F);
    } else {
        // In the longest form the last byte carries eight data bits. The reader knows from its
        // position that the top bit is no continuation mark there, so the shifts are 22, 15 and 8
        // rather than multiples of seven.
        ab[n++] = static_cast<uint8_t>(0x80 | ((u >> 22) & 0x7F));
        ab[n++] = static_cast<uint8_t>(0x80 | ((u >> 15) & 0x7F));
        ab[n++] = static_cast<uint8_t>(0x80 | ((u >> 8) & 0x7F));
        ab[n++] = static_cast<uint8_t>(u & 0xFF);
    }
    ar.Write(ab, static_cast<DWORD>(n));
}

int32_t CPDInt32::Read(CPDArchive& ar)
{
    uint8_t b = ReadOneByte(ar);
    uint32_t u = b & 0x7Fu;
    int nBits = 7;
    for (int i = 1; i < 4 && (b & 0x80); ++i) {
        b = ReadOneByte(ar);
        // Counterpart of the four-byte form: the fourth byte is taken whole, 0x80 included. nBits
        // follows the bits gathered (7, 14, 21 or 29) so that the sign bit can be found
        // afterwards.
        if (i == 3) {
            u = (u << 8) | b;
            nBits += 8;
        } else {
            u = (u << 7) | (b & 0x7Fu);
            nBits += 7;
        }
    }
    // Extends the sign from the top bit gathered. For the single byte 0x7F, nBits is 7 and the
    // sign bit 0x40 is set, so every bit above bit 6 is filled and the result is -1.
    const uint32_t sign = 1u << (nBits - 1);
    if (u & sign)
        u |= ~((sign << 1) - 1);
    return static_cast<int32_t>(u);
}

// An upper bound, not the exact length: -64 to 63 count as two bytes although Write uses one.
// Values that Write would clamp count as four, the longest form.
DWORD CPDInt32::Estimate(int32_t v)
{
    if (v >= -8192 && v <= 8191)
        return 2;
    return (v >= -(1 << 20) && v <= (1 << 20) - 1) ? 3 : 4;
}

// --- Points, rectangles, lines, arcs, curves -----------------------------

void CPDPoint::Write(CPDArchive& ar, int32_t a, int32_t b)
{
    // The step is taken from a as stored, so b reads back whole.
    const int32_t x = CPDInt32::Clamp(a);
    // The pair is stored as a and then b - a, so (100, 105) goes out as 100 and 5. Both fit in two
    // bytes or less, and the closer the two coordinates are, the shorter the second number.
    CPDInt32::Write(ar, x);
    CPDInt32::Write(ar, Step(x, b));
}

void CPDPoint::Read(CPDArchive& ar, int32_t& a, int32_t& b)
{
    a = CPDInt32::Read(ar);
    // a has to be read first, since the second number is only a step from it: 100 and 5 give back
    // (100, 105).
    b = AddWrap(a, CPDInt32::Read(ar));
}

DWORD CPDPoint::Estimate(int32_t a, int32_t b)
{
    // Repeats the clamp and step of Write, so that the sizes are taken from the numbers that will
    // really be written.
    const int32_t x = CPDInt32::Clamp(a);
    return CPDInt32::Estimate(x) + CPDInt32::Estimate(Step(x, b));
}

void CPDRect::Write(CPDArchive& ar, const tagPDRect& rc)
{
    CPDPoint::Write(ar, rc.left, rc.top);
    // The second pair is width and height, itself stored as width and height minus width. The
    // rectangle 10, 20, 110, 70 goes out as 10, 10, 100, -50.
    CPDPoint::Write(ar, Delta(rc.left, rc.right), Delta(rc.top, rc.bottom));
}

void CPDRect::Read(CPDArchive& ar, tagPDRect& rc)
{
    CPDPoint::Read(ar, rc.left, rc.top);
    int32_t w = 0;
    int32_t h = 0;
    CPDPoint::Read(ar, w, h);
    // Width and height are added to the corner just read, so the first pair must come first.
    // Reading 10, 10, 100, -50 gives corner (10, 20), size 100 by 50, and then right 110 and
    // bottom 70.
    rc.right = AddWrap(rc.left, w);
    rc.bottom = AddWrap(rc.top, h);
}

DWORD CPDRect::Estimate(const tagPDRect& rc)
{
    return CPDPoint::Estimate(rc.left, rc.top) + CPDPoint::Estimate(Delta(rc.left, rc.right), Delta(rc.top, rc.bottom));
}

DWORD CPDLine::GetSerializeSize()
{
    const tagPDPoint* p = m_line.Point;
    return CPDPoint::Estimate(p[0].x, p[0].y) + CPDPoint::Estimate(Delta(p[0].x, p[1].x), Delta(p[0].y, p[1].y));
}

bool CPDLine::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    const tagPDPoint* p = m_line.Point;
    CPDPoint::Write(ar, p[0].x, p[0].y);
    // The end point is stored relative to the start. A line from (0, 0) to (5, 7) writes 0, 0,
    // then 5 and 2, the 2 being the y step less the x step.
    CPDPoint::Write(ar, Delta(p[0].x, p[1].x), Delta(p[0].y, p[1].y));
    return true;
}

bool CPDLine::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    tagPDPoint* p = m_line.Point;
    CPDPoint::Read(ar, p[0].x, p[0].y);
    tagPDPoint d = {};
    CPDPoint::Read(ar, d.x, d.y);
    p[1].x = AddWrap(p[0].x, d.x);
    p[1].y = AddWrap(p[0].y, d.y);
    return true;
}

bool CPDLine::Compare(const CPDLine* p) const
{
    // Direction counts: the same segment with its ends swapped is not equal.
    return p && SamePoint(m_line.Point[0], p->m_line.Point[0]) && SamePoint(m_line.Point[1], p->m_line.Point[1]);
}

DWORD CPDBezier::GetSerializeSize()
{
    const tagPDPoint* p = m_bezier.ControlPoint;
    DWORD n = CPDPoint::Estimate(p[0].x, p[0].y);
    // One full point and three steps, as SerializeToArchive writes them.
    for (int k = 0; k < 3; ++k)
        n += CPDPoint::Estimate(Delta(p[k].x, p[k + 1].x), Delta(p[k].y, p[k + 1].y));
    return n;
}

bool CPDBezier::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    const tagPDPoint* p = m_bezier.ControlPoint;
    CPDPoint::Write(ar, p[0].x, p[0].y);
    for (int k = 0; k < 3; ++k)
        CPDPoint::Write(ar, Delta(p[k].x, p[k + 1].x), Delta(p[k].y, p[k + 1].y));
    return true;
}

bool CPDBezier::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    tagPDPoint* p = m_bezier.ControlPoint;
    CPDPoint::Read(ar, p[0].x, p[0].y);
    // Each control point builds on the one decoded just before it, so the loop can only run
    // forwards.
    for (int k = 0; k < 3; ++k) {
        tagPDPoint d = {};
        CPDPoint::Read(ar, d.x, d.y);
        p[k + 1].x = AddWrap(p[k].x, d.x);
        p[k + 1].y = AddWrap(p[k].y, d.y);
    }
    return true;
}

bool CPDBezier::Compare(const CPDBezier* p) const
{
    if (!p)
        return false;
    for (int k = 0; k < 4; ++k)
        if (!SamePoint(m_bezier.ControlPoint[k], p->m_bezier.ControlPoint[k]))
            return false;
    return true;
}

bool CPDArc2::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // The bounding rectangle is compact; the two angles follow through the archive's own operators
    // and are not stored as steps.
    CPDRect::Write(ar, m_arc.BoundRectangle);
    ar << m_arc.StartAngle << m_arc.SweepAngle;
    return true;
}

bool CPDArc2::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    CPDRect::Read(ar, m_arc.BoundRectangle);
    ar >> m_arc.StartAngle >> m_arc.SweepAngle;
    return true;
}

bool CPDArc2::Compare(const CPDArc2* p) const
{
    return p && CPDRect::Equal(m_arc.BoundRectangle, p->m_arc.BoundRectangle) &&
           PDSameFloat(m_arc.StartAngle, p->m_arc.StartAngle) && PDSameFloat(m_arc.SweepAngle, p->m_arc.SweepAngle);
}

// --- Point lists ----------------------------------------------------------

CPDPointList::~CPDPointList()
{
    Free();
}

// Resets the pointer and the count along with the block, so the list can be filled again or freed
// a second time by the destructor.
void CPDPointList::Free()
{
    PDFreeMem(m_pPoints);
    m_pPoints = nullptr;
    m_nPointsNum = 0;
}

tagPDPoint* CPDPointList::AllocPoints(uint32_t nCount)
{
    // Null stands for no entries, too many entries, or a failed allocation; callers treat these
    // alike. The size check comes before the narrowing to DWORD below, which would otherwise cut a
    // large product short.
    if (nCount == 0 || !CountFits(nCount, sizeof(tagPDPoint), nullptr, 0))
        return nullptr;
    return static_cast<tagPDPoint*>(PDAllocMem(static_cast<DWORD>(nCount * sizeof(tagPDPoint))));
}

bool CPDPointList::SetPoints(uint32_t nCount, const tagPDPoint* pPoints)
{
    // The old points go first, so pPoints must not point into this list's own block. A count of 0
    // or a null pointer then simply leaves the list empty and counts as success; a failed
    // allocation also leaves it empty but returns false.
    Free();
    if (nCount == 0 || !pPoints)
        return true;
    m_pPoints = AllocPoints(nCount);
    if (!m_pPoints)
        return false;
    std::memcpy(m_pPoints, pPoints, static_cast<size_t>(nCount) * sizeof(tagPDPoint));
    // Set only once the block exists and is filled, so a failure never leaves a count without
    // points.
    m_nPointsNum = nCount;
    return true;
}

void CPDPointList::WriteList(CPDArchive& ar) const
{
    // Without a block the count is written as 0, so that it always agrees with the points
    // WritePoints puts out after it.
    CPDUInt32::Write(ar, m_pPoints ? m_nPointsNum : 0);
    WritePoints(ar);
}

// Kept apart from the count because the curve types store other fields between the count and the
// points. The first point is written in full, each later one as a step from its predecessor.
void CPDPointList::WritePoints(CPDArchive& ar) const
{
    const uint32_t n = m_pPoints ? m_nPointsNum : 0;
    if (n == 0)
        return;
    CPDPoint::Write(ar, m_pPoints[0].x, m_pPoints[0].y);
    for (uint32_t i = 1; i < n; ++i)
        CPDPoint::Write(ar, Delta(m_pPoints[i - 1].x, m_pPoints[i].x), Delta(m_pPoints[i - 1].y, m_pPoints[i].y));
}

void CPDPointList::ReadList(CPDArchive& ar)
{
    Free();
    ReadPoints(ar, CPDUInt32::Read(ar));
}

void CPDPointList::ReadPoints(CPDArchive& ar, uint32_t n)
{
    // ReadList has already freed the list, but the curve readers come straight here, so the old
    // block must be released here as well.
    Free();
    // Every point takes two bytes at least: a count the archive cannot
    // hold leaves the list empty.
    if (n == 0 || !CountFits(n, sizeof(tagPDPoint), &ar, 2))
        return;
    m_pPoints = AllocPoints(n);
    if (!m_pPoints)
        return;
    // Below here the list holds n points. Each is rebuilt from the one before, so the steps 5, 5
    // after a first point (10, 10) give (15, 15).
    m_nPointsNum = n;
    CPDPoint::Read(ar, m_pPoints[0].x, m_pPoints[0].y);
    for (uint32_t i = 1; i < n; ++i) {
        tagPDPoint d = {};
        CPDPoint::Read(ar, d.x, d.y);
        m_pPoints[i].x = AddWrap(m_pPoints[i - 1].x, d.x);
        m_pPoints[i].y = AddWrap(m_pPoints[i - 1].y, d.y);
    }
}

DWORD CPDPointList::EstimateList() const
{
    uint32_t n = m_pPoints ? m_nPointsNum : 0;
    // Summed in 64 bits and capped at the end, so a huge list reports 0xFFFFFFFF rather than a
    // small wrapped number.
    uint64_t nSize = CPDUInt32::Estimate(n);
    if (n > 0) {
        nSize += CPDPoint::Estimate(m_pPoints[0].x, m_pPoints[0].y);
        for (uint32_t i = 1; i < n; ++i)
            nSize += CPDPoint::Estimate(Delta(m_pPoints[i - 1].x, m_pPoints[i].x),
                                        Delta(m_pPoints[i - 1].y, m_pPoints[i].y));
    }
    return nSize > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(nSize);
}

bool CPDPointList::EqualList(const CPDPointList& o) const
{
    // The negations turn both pointers into booleans, so this checks that both lists have a block
    // or both have none. The loop below can then read the two side by side.
    if (m_nPointsNum != o.m_nPointsNum || !m_pPoints != !o.m_pPoints)
        return false;
    for (uint32_t i = 0; m_pPoints && i < m_nPointsNum; ++i)
        if (!SamePoint(m_pPoints[i], o.m_pPoints[i]))
            return false;
    return true;
}

bool CPDPolygon::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // The fill mode comes before the count, and the reader depends on that order.
    ar << m_bFillMode;
    WriteList(ar);
    return true;
}

bool CPDPolygon::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_bFillMode;
    ReadList(ar);
    return true;
}

DWORD CPDCurve::GetSerializeSize()
{
    // The final 4 is the tension, a float of fixed size.
    return EstimateList() + CPDUInt32::Estimate(m_nOffset) + CPDUInt32::Estimate(m_nSegments) + 4;
}

bool CPDCurve::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // Count, offset, segments and tension all come before the points, which is why WriteList, with
    // its count directly followed by the points, cannot be used here.
    CPDUInt32::Write(ar, m_pPoints ? m_nPointsNum : 0);
    CPDUInt32::Write(ar, m_nOffset);
    CPDUInt32::Write(ar, m_nSegments);
    ar << m_fTension;
    WritePoints(ar);
    return true;
}

bool CPDCurve::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    // The count is kept in a local until the fields between it and the points have been read.
    // ReadPoints sets the member itself, and only if the points can be held.
    const uint32_t n = CPDUInt32::Read(ar);
    m_nOffset = CPDUInt32::Read(ar);
    m_nSegments = CPDUInt32::Read(ar);
    ar >> m_fTension;
    ReadPoints(ar, n);
    return true;
}

bool CPDCurve::Compare(const CPDCurve* p) const
{
    return p && m_nOffset == p->m_nOffset && m_nSegments == p->m_nSegments && PDSameFloat(m_fTension, p->m_fTension) &&
           EqualList(*p);
}

DWORD CPDClosedCurve::GetSerializeSize()
{
    // One byte for the fill mode and four for the tension, around the list's own estimate.
    return 1 + EstimateList() + 4;
}

bool CPDClosedCurve::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    ar << m_bFillMode;
    // Same split as in CPDCurve: here the tension stands between the count and the points.
    CPDUInt32::Write(ar, m_pPoints ? m_nPointsNum : 0);
    ar << m_fTension;
    WritePoints(ar);
    return true;
}

bool CPDClosedCurve::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_bFillMode;
    const uint32_t n = CPDUInt32::Read(ar);
    ar >> m_fTension;
    ReadPoints(ar, n);
    return true;
}

bool CPDClosedCurve::Compare(const CPDClosedCurve* p) const
{
    return p && m_bFillMode == p->m_bFillMode && PDSameFloat(m_fTension, p->m_fTension) && EqualList(*p);
}

// --- Rectangles -----------------------------------------------------------

CPDRects::~CPDRects()
{
    Free();
}

void CPDRects::Free()
{
    PDFreeMem(m_pRects);
    m_pRects = nullptr;
    m_nRectsNum = 0;
}

bool CPDRects::SetRects(uint32_t nCount, const tagPDRect* pRects)
{
    // As with point lists, the old block is freed before the copy, so pRects must not point into
    // it.
    Free();
    if (nCount == 0 || !pRects)
        return true;
    // Has to come before the size is narrowed to DWORD for the allocation.
    if (!CountFits(nCount, sizeof(tagPDRect), nullptr, 0))
        return false;
    m_pRects = static_cast<tagPDRect*>(PDAllocMem(static_cast<DWORD>(nCount * sizeof(tagPDRect))));
    if (!m_pRects)
        return false;
    std::memcpy(m_pRects, pRects, static_cast<size_t>(nCount) * sizeof(tagPDRect));
    m_nRectsNum = nCount;
    return true;
}

DWORD CPDRects::GetSerializeSize()
{
    const uint32_t n = m_pRects ? m_nRectsNum : 0;
    uint64_t nSize = CPDUInt32::Estimate(n);
    for (uint32_t i = 0; i < n; ++i)
        nSize += CPDRect::Estimate(m_pRects[i]);
    return nSize > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(nSize);
}

bool CPDRects::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    const uint32_t n = m_pRects ? m_nRectsNum : 0;
    CPDUInt32::Write(ar, n);
    for (uint32_t i = 0; i < n; ++i)
        CPDRect::Write(ar, m_pRects[i]);
    return true;
}

bool CPDRects::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    Free();
    const uint32_t n = CPDUInt32::Read(ar);
    // Four bytes at least per rectangle.
    if (n == 0 || !CountFits(n, sizeof(tagPDRect), &ar, 4))
        return true;
    m_pRects = static_cast<tagPDRect*>(PDAllocMem(static_cast<DWORD>(n * sizeof(tagPDRect))));
    // Still reports success: as with a count that does not fit, the outcome is an empty list and
    // not an error.
    if (!m_pRects)
        return true;
    m_nRectsNum = n;
    for (uint32_t i = 0; i < n; ++i)
        CPDRect::Read(ar, m_pRects[i]);
    return true;
}

bool CPDRects::Compare(const CPDRects* p) const
{
    // The count and the presence of a block have to agree before entries are compared, so the loop
    // never indexes a missing block.
    if (!p || m_nRectsNum != p->m_nRectsNum || !m_pRects != !p->m_pRects)
        return false;
    for (uint32_t i = 0; m_pRects && i < m_nRectsNum; ++i)
        if (!CPDRect::Equal(m_pRects[i], p->m_pRects[i]))
            return false;
    return true;
}

// --- Colours, times, system information -----------------------------------

bool CPDColorMap::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    CPDColorA::Write(ar, m_map.Color1);
    CPDColorA::Write(ar, m_map.Color2);
    return true;
}

bool CPDColorMap::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    CPDColorA::Read(ar, m_map.Color1);
    CPDColorA::Read(ar, m_map.Color2);
    return true;
}

bool CPDColorMatrix::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    ar.Write(&m_matrix.m[0][0], 25);
    return true;
}

bool CPDColorMatrix::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar.Read(&m_matrix.m[0][0], 25);
    return true;
}

namespace {

// These overloads let the one colour table template serve both entry types: the argument's type
// picks the form with or without alpha. They must stand before the template members, because a
// plain name used in a template is looked up from where the template is defined.
void WriteEntry(CPDArchive& ar, const tagPDColor& c)
{
    CPDColor::Write(ar, c);
}
void WriteEntry(CPDArchive& ar, const tagPDColorAlpha& c)
{
    CPDColorA::Write(ar, c);
}
void ReadEntry(CPDArchive& ar, tagPDColor& c)
{
    CPDColor::Read(ar, c);
}
void ReadEntry(CPDArchive& ar, tagPDColorAlpha& c)
{
    CPDColorA::Read(ar, c);
}
bool SameEntry(const tagPDColor& a, const tagPDColor& b)
{
    return CPDColor::Equal(a, b);
}
bool SameEntry(const tagPDColorAlpha& a, const tagPDColorAlpha& b)
{
    return CPDColorA::Equal(a, b);
}

} // namespace

template <typename TColor>
void CPDColorTableOf<TColor>::Free()
{
    PDFreeMem(m_pColors);
    m_pColors = nullptr;
    m_nColorsNum = 0;
}

template <typename TColor>
bool CPDColorTableOf<TColor>::SetColors(uint32_t nCount, const TColor* pColors)
{
    Free();
    // The count is kept and stored in one byte, so 256 entries would become 0. The refusal comes
    // after Free, so the earlier table is gone in that case too.
    if (nCount > 255)
        return false;
    if (nCount == 0 || !pColors)
        return true;
    m_pColors = static_cast<TColor*>(PDAllocMem(static_cast<DWORD>(nCount * sizeof(TColor))));
    if (!m_pColors)
        return false;
    std::memcpy(m_pColors, pColors, nCount * sizeof(TColor));
    m_nColorsNum = static_cast<uint8_t>(nCount);
    return true;
}

template <typename TColor>
bool CPDColorTableOf<TColor>::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    const uint8_t n = m_pColors ? m_nColorsNum : 0;
    ar << n;
    // A one-byte index is enough because n is at most 255: i stops on reaching 255 and never
    // wraps.
    for (uint8_t i = 0; i < n; ++i)
        WriteEntry(ar, m_pColors[i]);
    return true;
}

template <typename TColor>
bool CPDColorTableOf<TColor>::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    Free();
    uint8_t n = 0;
    ar >> n;
    if (n == 0)
        return true;
    // The count is one byte, so the block is at most 255 entries and is not checked against the
    // bytes left in the archive.
    m_pColors = static_cast<TColor*>(PDAllocMem0(static_cast<DWORD>(n * sizeof(TColor))));
    if (!m_pColors)
        return true;
    m_nColorsNum = n;
    for (uint8_t i = 0; i < n; ++i)
        ReadEntry(ar, m_pColors[i]);
    return true;
}

template <typename TColor>
bool CPDColorTableOf<TColor>::Compare(const CPDColorTableOf* p) const
{
    // Equal tables need the same count and the same colours in the same order; a null argument is
    // never equal.
    if (!p || m_nColorsNum != p->m_nColorsNum || !m_pColors != !p->m_pColors)
        return false;
    for (uint8_t i = 0; m_pColors && i < m_nColorsNum; ++i)
        if (!SameEntry(m_pColors[i], p->m_pColors[i]))
            return false;
    return true;
}

// The member bodies are defined here and not in the header, so the two instantiations make them
// available to other sources. A table with another entry type would need its own line here and its
// own entry helpers.
template class CPDColorTableOf<tagPDColor>;
template class CPDColorTableOf<tagPDColorAlpha>;

bool CPDTime::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // From the smallest unit to the largest; the reader takes the fields in the same order.
    ar << m_time.Second << m_time.Minute << m_time.Hour << m_time.Day << m_time.Month << m_time.Year;
    return true;
}

bool CPDTime::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_time.Second >> m_time.Minute >> m_time.Hour >> m_time.Day >> m_time.Month >> m_time.Year;
    return true;
}

bool CPDOsInfo::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    ar << m_info.OSMajorType << m_info.OSMinorType << m_info.OSVersion;
    return true;
}

bool CPDOsInfo::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_info.OSMajorType >> m_info.OSMinorType >> m_info.OSVersion;
    return true;
}

// --- The tagged variant -----------------------------------------------------

namespace {

// Bytes of the value that follow the kind byte.
DWORD VariantValueBytes(uint8_t vt)
{
    switch (vt) {
    case 1:
    case 4:
    case 7:
        return 1;
    case 5:
    case 8:
        return 2;
    case 6:
        return 3;
    case 2:
    case 3:
    case 9:
        return 4;
    default:
        return 0;
    }
}

} // namespace

DWORD CPDVariant::GetSerializeSize()
{
    // Each entry is the kind byte plus the length from VariantValueBytes, so the two tables must
    // change together. Kind 6 has three value bytes and gives 4; kinds above 9 give 1.
    static const uint8_t kEstimate[10] = {1, 2, 5, 5, 2, 3, 4, 2, 3, 5};
    return m_var.vt <= 9 ? kEstimate[m_var.vt] : 1;
}

bool CPDVariant::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    ar << m_var.vt;
    // The value bytes are kept in stored order: little-endian numbers, and
    // red, green, blue (and alpha) for colours.
    const DWORD n = VariantValueBytes(m_var.vt);
    for (DWORD i = 0; i < n; ++i)
        ar << m_var.Value[i];
    return true;
}

bool CPDVariant::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_var.vt;
    // The kind's value bytes, never more than the four held; the bytes past
    // them stay as they were.
    DWORD n = VariantValueBytes(m_var.vt);
    for (uint8_t& b : m_var.Value) {
        // Tests before it counts down, so a kind with no value bytes reads nothing and kind 6
        // stops after three. For four bytes the loop ends with the array itself.
        if (n-- == 0)
            break;
        ar >> b;
    }
    return true;
}

bool CPDVariant::Compare(const CPDVariant* p) const
{
    // Kinds must match first, as the length compared depends on them. Value bytes past that length
    // are ignored, since reading a shorter kind can leave old ones behind; two variants of the
    // same kind without a value are therefore equal.
    if (!p || p->m_var.vt != m_var.vt)
        return false;
    // Floats compare bit for bit, as every other kind: its stored bytes.
    return std::memcmp(m_var.Value, p->m_var.Value, VariantValueBytes(m_var.vt)) == 0;
}
