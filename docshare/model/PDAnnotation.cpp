// Records, bounds and hit tests of the annotation kinds and the pointer.
#include "docshare/model/PDAnnotation.h"

#include "docshare/gdi/x11/PDGraphics.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PDDrawApp.h"
#include "docshare/gdi/x11/XUtil.h"
#include "docshare/object/PDResource.h"
#include "docshare/model/DvCheckMark.h"
#include "docshare/model/PDAnnotTurned.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Bytes of each kind's fixed fields, tested before any of them is read. A two-point or box core is
// 1 for the flag, 8 for four 16-bit coordinates, 2 for the width and 3 for the colour, 14 in all.
// Adding a field to a core means changing its count here as well as its reader and writer.
constexpr DWORD kTwoPointCoreBytes = 14;
constexpr DWORD kStrokeCoreBytes = 10;
constexpr DWORD kTextCoreBytes = 30;
constexpr DWORD kPointerCoreBytes = 8;

// On an archive or a run of its fields.
template <typename Fields>
void WriteColor(Fields& ar, const tagPDColor& c)
{
    ar << c.red << c.green << c.blue;
}

template <typename Fields>
void ReadColor(Fields& ar, tagPDColor& c)
{
    ar >> c.red >> c.green >> c.blue;
}

// Minimum to maximum of each axis.
tagPDRect Ordered(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Grown moves left and top down and right and bottom up, so corners stored in reverse must be
    // put in order first or growing would shrink the rectangle.
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// 32-bit twips wrap as the stored values do.
tagPDRect Grown(const tagPDRect& rc, int32_t n)
{
    // The sum is made in unsigned arithmetic, where wrapping is defined; a signed overflow would
    // be undefined behaviour.
    auto add = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
    return {add(rc.left, -n), add(rc.top, -n), add(rc.right, n), add(rc.bottom, n)};
}

POINT Device(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    return {PDAnnotDeviceX(pApp, x), PDAnnotDeviceY(pApp, y)};
}

// The text's UTF-16 units (no terminator).
std::vector<uint16_t> Utf16Units(const PDUTF16String& s)
{
    std::vector<uint16_t> units;
    if (s.empty())
        return units;
    uint16_t* p = s.toUTF16String();
    // The test of q covers a conversion that gave no buffer; the result is then simply empty.
    for (const uint16_t* q = p; q && *q; ++q)
        units.push_back(*q);
    PDFreeMem(p);
    return units;
}

// Writes the bare units. The callers put a count in front where the layout has one: units for
// texts, bytes for the pointer's label.
void WriteUtf16(CPDArchive& ar, const std::vector<uint16_t>& units)
{
    for (uint16_t u : units)
        ar << u;
}

// n UTF-16 units as a wide string; false when the body holds fewer. A text
// for which there is no memory is left empty, its units skipped.
bool ReadUtf16(CPDArchive& ar, DWORD nUnits, PDUTF16String& out)
{
    // Dividing what remains, instead of doubling nUnits, keeps a huge count from wrapping:
    // 0x80000001 doubled in 32 bits would be 2 and pass.
    if (nUnits > ar.Remaining() / 2)
        return false;
    out = PDUTF16String();
    std::unique_ptr<uint16_t[]> units(new (std::nothrow) uint16_t[size_t(nUnits) + 1]);
    // Takes the units when the buffer could not be allocated, so that the archive still moves past
    // the text and the fields after it are read from the right place.
    uint16_t skipped = 0;
    for (DWORD i = 0; i < nUnits; ++i)
        ar >> (units ? units[i] : skipped);
    if (!units || !nUnits)
        return true;
    units[nUnits] = 0;
    try {
        // Building the string may run out of memory too. The units are already consumed by then,
        // so the read still counts as a success, with an empty text.
        out = PDUTF16String(units.get(), 0);
    } catch (const std::bad_alloc&) {
        out = PDUTF16String();
    }
    return true;
}

}  // namespace

int32_t PDAnnotDeviceX(const IPDDrawApp* pApp, int32_t nTwips)
{
    return int32_t(SIGNEDTWIPToX(nTwips, pApp));
}

int32_t PDAnnotDeviceY(const IPDDrawApp* pApp, int32_t nTwips)
{
    return int32_t(SIGNEDTWIPToY(nTwips, pApp));
}

bool CPDAnnotation::HitTestOn(const IPDDrawApp*, int32_t x, int32_t y)
{
    // The call must name the base class: HitTest is overridden below to call HitTestOn, and an
    // unqualified call would recurse without end.
    return CPDIDObject::HitTest(x, y, 0);
}

bool CPDAnnotation::HitTest(int32_t x, int32_t y, DWORD)
{
    // Pixels of the view the module's viewer application shows, at the
    // zoom of its document.
    return HitTestOn(PDModuleDrawApp(), x, y);
}

// --- Record framing shared by every kind --------------------------------------

bool CPDAnnotation::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    // The current layout is core data, then for kinds with a label its byte length and bytes, then
    // the node id. The order must match Do_Write, as nothing in the body marks where one part
    // ends.
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) {
        if (!ReadCoreData_Early(body))
            return false;
        if (HasLabel()) {
            DWORD nBytes = 0;
            if (body.Remaining() < 4)
                return false;
            body >> nBytes;
            // Tested here because ReadLabel clamps a length that is too long instead of refusing
            // it, and the label would then swallow the node id.
            if (nBytes > body.Remaining())
                return false;
            ReadLabel(body, nBytes);
        }
        // Bodies written without the node id leave it 0.
        if (body.Remaining() >= 4)
            body >> m_dwNodeID;
        return true;
    });
}

bool CPDAnnotation::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    // The width of the header's size field depends on the kind: 1 byte for the fixed-size
    // two-point and box records, 2 for texts and pointers, 4 for strokes, whose size grows with
    // their points.
    SeekObjectHeader(arFile, GetSizeWidth());
    if (!WriteCoreData_Early(arFile))
        return false;
    WriteLabel(arFile, true);
    arFile << m_dwNodeID;
    return true;
}

bool CPDAnnotation::Do_Read_Early(CPDArchive& arFile)
{
    // Taken before the header is read, because the record's size counts from its first byte. With
    // a start of 100, a size of 20 and a 4-byte header, the end is 120 and the body 16 bytes.
    const int64_t nStart = arFile.Tell();
    const int nHeader = m_oObjectHeader.ReadHeader_Early(arFile);
    if (nHeader == 0)
        return false;
    const int64_t nEnd = nStart + int64_t(GetObjectSize());
    // Negative when the stated size is smaller than the header just read. The 64-bit arithmetic
    // keeps a large size from wrapping into a plausible one. On either failure the archive stays
    // behind the header, as there is no believable end to seek to.
    const int64_t nBody = nEnd - arFile.Tell();
    if (nBody < 0 || nBody > int64_t(arFile.Remaining()))
        return false;
    const bool bRead = PDReadBoundedBody(arFile, DWORD(nBody), [this](CPDArchive& body) {
        if (!ReadCoreData_Early(body))
            return false;
        // This layout has no label length and no node id, so all that is left of the body is the
        // label. For kinds without one the call does nothing, and leftover bytes are passed over
        // by the seek below.
        ReadLabel(body, body.Remaining());
        return true;
    });
    // The next record starts where this one's size says.
    arFile.Seek(PDSEEK_BEGIN, int32_t(nEnd));
    // A body that failed is reported only after the seek, so the caller finds the archive at the
    // next record either way.
    return bRead;
}

bool CPDAnnotation::Do_Write_Early(CPDArchive& arFile)
{
    return WriteEarlyRecord(arFile, GetSizeWidth(), [&] {
        if (!WriteCoreData_Early(arFile))
            return false;
        // No length is written, since Do_Read_Early takes the label up to the end of the record.
        WriteLabel(arFile, false);
        return true;
    });
}

// --- Lines, check marks, X marks --------------------------------------------

bool CPDAnnotTwoPoint::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < kTwoPointCoreBytes)
        return false;
    tagPDAnnotLine& r = m_struRecord;
    CPDArchiveReader fields(ar);
    fields >> r.Flag >> r.StartPoint.x >> r.StartPoint.y >> r.EndPoint.x >> r.EndPoint.y >> r.Width;
    ReadColor(fields, r.Color);
    return true;
}

bool CPDAnnotTwoPoint::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDAnnotLine& r = m_struRecord;
    CPDArchiveWriter fields(ar);
    fields << r.Flag << r.StartPoint.x << r.StartPoint.y << r.EndPoint.x << r.EndPoint.y << r.Width;
    WriteColor(fields, r.Color);
    return true;
}

void CPDAnnotTwoPoint::GetBound(tagPDRect& rc)
{
    const tagPDAnnotLine& r = m_struRecord;
    // The full width is added on each side, not half. A line from (100, 40) to (20, 90) of width 3
    // gives left 17, top 37, right 103, bottom 93.
    rc = Grown(Ordered(r.StartPoint.x, r.StartPoint.y, r.EndPoint.x, r.EndPoint.y), r.Width);
}

void CPDAnnotLine::SetPDAnnotLineStru(const tagPDAnnotLine& r)
{
    m_struRecord = r;
    SetObjectType(PD_OBJ_ANNOT_LINE);
}

// Replaces the two-point bound with a margin of five widths, whatever the arrow count: a width of
// 4 gives 20 twips on each side instead of 4.
void CPDAnnotLine::GetBound(tagPDRect& rc)
{
    const tagPDAnnotLine& r = m_struRecord;
    // Room for the arrow heads.
    rc = Grown(Ordered(r.StartPoint.x, r.StartPoint.y, r.EndPoint.x, r.EndPoint.y), 5 * int32_t(r.Width));
}

bool CPDAnnotLine::HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    const tagPDAnnotLine& r = m_struRecord;
    // The ends are mapped to pixels before the test, so the tolerance of 5 is in pixels and does
    // not change with the zoom. The line's own width plays no part.
    return PDGraphics::HitTestLine(Device(pApp, r.StartPoint.x, r.StartPoint.y), Device(pApp, r.EndPoint.x, r.EndPoint.y),
                                   {x, y}, 5);
}

void CPDAnnotCheckMark::SetPDAnnotCheckMarkStru(const tagPDAnnotCheckMark& r)
{
    m_struRecord = r;
    SetObjectType(PD_OBJ_ANNOT_CHECKMARK);
}

bool CPDAnnotCheckMark::HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    const tagPDAnnotLine& r = m_struRecord;
    const POINT a = Device(pApp, r.StartPoint.x, r.StartPoint.y), b = Device(pApp, r.EndPoint.x, r.EndPoint.y);
    // Only quarter turns 0 to 3 give a mark.
    if (r.Flag > 3)
        return false;
    // The array carries data both ways: pts[0].x takes the rotation in degrees into
    // CalcCheckMarkPoints, 180 for a Flag of 2, and afterwards the array holds the three corners
    // of the mark.
    POINT pts[3] = {{int32_t(r.Flag) * 90, 0}, {0, 0}, {0, 0}};
    // The two stored points may be any opposite corners, so the upper left and lower right are
    // worked out in pixels first.
    CalcCheckMarkPoints({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}, pts);
    const POINT m = {x, y};
    return PDGraphics::HitTestLine(pts[0], pts[1], m, 5) || PDGraphics::HitTestLine(pts[1], pts[2], m, 5);
}

void CPDAnnotXCheckMark::SetPDAnnotXCheckMarkStru(const tagPDAnnotXCheckMark& r)
{
    m_struRecord = r;
    SetObjectType(PD_OBJ_ANNOT_XCHECKMARK);
}

bool CPDAnnotXCheckMark::HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    const tagPDAnnotLine& r = m_struRecord;
    const POINT m = {x, y};
    // The two diagonals of the box. The second one swaps the y values: for points (10, 20) and
    // (50, 80) it runs from (10, 80) to (50, 20).
    return PDGraphics::HitTestLine(Device(pApp, r.StartPoint.x, r.StartPoint.y), Device(pApp, r.EndPoint.x, r.EndPoint.y), m,
                                   5) ||
           PDGraphics::HitTestLine(Device(pApp, r.StartPoint.x, r.EndPoint.y), Device(pApp, r.EndPoint.x, r.StartPoint.y), m, 5);
}

// --- Rectangles and ellipses -----------------------------------------------------

bool CPDAnnotBox::ReadCoreData_Early(CPDArchive& ar)
{
    // A box has the same fixed fields as a two-point record, with four rectangle edges in place of
    // two points, hence the shared size.
    if (ar.Remaining() < kTwoPointCoreBytes)
        return false;
    tagPDAnnotRect& r = m_struRecord;
    CPDArchiveReader fields(ar);
    fields >> r.Flag >> r.Rect.left >> r.Rect.top >> r.Rect.right >> r.Rect.bottom >> r.Width;
    ReadColor(fields, r.Color);
    return true;
}

bool CPDAnnotBox::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDAnnotRect& r = m_struRecord;
    CPDArchiveWriter fields(ar);
    fields << r.Flag << r.Rect.left << r.Rect.top << r.Rect.right << r.Rect.bottom << r.Width;
    WriteColor(fields, r.Color);
    return true;
}

void CPDAnnotBox::GetBound(tagPDRect& rc)
{
    const tagPDAnnotRect& r = m_struRecord;
    rc = Grown(Ordered(r.Rect.left, r.Rect.top, r.Rect.right, r.Rect.bottom), r.Width);
}

void CPDAnnotRect::SetPDAnnotRectStru(const tagPDAnnotRect& r)
{
    m_struRecord = r;
    SetObjectType(PD_OBJ_ANNOT_RECT);
}

bool CPDAnnotRect::HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    const tagPDRect16& r = m_struRecord.Rect;
    const POINT lt = Device(pApp, r.left, r.top), rt = Device(pApp, r.right, r.top), rb = Device(pApp, r.right, r.bottom),
                lb = Device(pApp, r.left, r.bottom);
    const POINT m = {x, y};
    // Only the four edges are tested, so a click well inside the rectangle misses it. Corners
    // stored in any order give the same four edges.
    return PDGraphics::HitTestLine(lt, rt, m, 5) || PDGraphics::HitTestLine(rt, rb, m, 5) ||
           PDGraphics::HitTestLine(rb, lb, m, 5) || PDGraphics::HitTestLine(lb, lt, m, 5);
}

void CPDAnnotEllipse::SetPDAnnotEllipseStru(const tagPDAnnotEllipse& r)
{
    m_struRecord = r;
    SetObjectType(PD_OBJ_ANNOT_ELLIPSE);
}

namespace {

// dx^2 / (W^2 / 4) + dy^2 / (H^2 / 4) with the quarters in integers; -1 for
// an empty rectangle.
double EllipseValue(int64_t l, int64_t t, int64_t r, int64_t b, int64_t x, int64_t y)
{
    const int64_t w = r - l, h = b - t;
    // The value is 1 on the ellipse, less inside and more outside. For a box of 100 by 40 the
    // quarters are 2500 and 400, and a point 50 right of the centre gives 2500 / 2500 = 1. A side
    // of 1 has a quarter of 0 in integers, so the test below also keeps the division from hitting
    // zero.
    const int64_t qw = w * w / 4, qh = h * h / 4;
    if (w <= 0 || h <= 0 || qw == 0 || qh == 0)
        return -1.0;
    const int64_t dx = x - (l + r) / 2, dy = y - (t + b) / 2;
    return double(dx * dx) / double(qw) + double(dy * dy) / double(qh);
}

}  // namespace

bool CPDAnnotEllipse::HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    const tagPDAnnotRect& rec = m_struRecord;
    // Half the pen width in pixels, fraction dropped. The outline is taken as the ring between the
    // ellipse grown by t and the one shrunk by t.
    const int64_t t = int64_t(SIGNEDTWIPToX(rec.Width, pApp) * 0.5f);
    const POINT a = Device(pApp, rec.Rect.left, rec.Rect.top), b = Device(pApp, rec.Rect.right, rec.Rect.bottom);
    const int64_t L = std::min(a.x, b.x), T = std::min(a.y, b.y), R = std::max(a.x, b.x), B = std::max(a.y, b.y);
    // Quick rejection by the box around the outer ellipse. It also bounds the case below where the
    // inner ellipse is empty.
    if (x < L - t || x > R + t || y < T - t || y > B + t)
        return false;
    const double outer = EllipseValue(L - t, T - t, R + t, B + t, x, y);
    const double inner = EllipseValue(L + t, T + t, R - t, B - t, x, y);
    // With a box of 100 by 40 and t of 2, a point 47 right of the centre gives 2209 / 2304 = 0.96
    // inside and 2209 / 2704 = 0.82 outside, a hit; at 45 the inner value is 0.88, a miss. When
    // the pen leaves no inner ellipse, every point within the grown box is a hit, its corners
    // included.
    return inner < 0.0 || (outer >= 0.0 && outer <= 1.05 && inner >= 0.95);
}

// --- Strokes -------------------------------------------------------------------------

void CPDAnnotStroke::SetStru(const tagPDAnnotFreeHand& r)
{
    m_struRecord.Flag = r.Flag;
    m_struRecord.Width = r.Width;
    m_struRecord.Color = r.Color;
    m_struRecord.PointCount = r.PointCount;
}

void CPDAnnotStroke::SetData(const CPDPointArray& aPoints)
{
    m_aPointArray = aPoints;
    // The extent covers only the first PointCount points, so SetStru has to come before SetData.
    // With a count still 0 the old extent would stay, and SetStru does not recompute it.
    CalcBoundRect(m_rcBound);
}

CPDPointArray* CPDAnnotStroke::GetData() const
{
    // Null when there is no memory; otherwise the caller has to delete the copy.
    auto* p = new (std::nothrow) CPDPointArray(m_aPointArray);
    return p;
}

void CPDAnnotStroke::CalcBoundRect(tagPDRect& rc)
{
    // The record's count and the array are set separately and may differ; the smaller one keeps
    // the indexes inside the array.
    const DWORD n = std::min<DWORD>(m_struRecord.PointCount, DWORD(m_aPointArray.GetCount()));
    if (m_struRecord.PointCount < 2 || n < 2)
        return;
    const tagPDPoint p0 = m_aPointArray[0];
    rc = {p0.x, p0.y, p0.x, p0.y};
    for (DWORD i = 1; i < n; ++i) {
        const tagPDPoint p = m_aPointArray[int(i)];
        rc.left = std::min(rc.left, p.x);
        rc.top = std::min(rc.top, p.y);
        rc.right = std::max(rc.right, p.x);
        rc.bottom = std::max(rc.bottom, p.y);
    }
}

bool CPDAnnotStroke::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < kStrokeCoreBytes)
        return false;
    tagPDAnnotFreeHand r = {};
    {
        // The inner block ends the field reader's life before the archive itself is asked how much
        // remains.
        CPDArchiveReader fields(ar);
        fields >> r.Flag >> r.Width;
        ReadColor(fields, r.Color);
        fields >> r.PointCount;
    }
    // The count never runs past the points the record holds.
    r.PointCount = std::min<DWORD>(r.PointCount, ar.Remaining() / 8);
    // The record keeps the clamped count, so writing it later gives a consistent record. A stated
    // count of 100 with 40 bytes left becomes 5, at two 32-bit coordinates a point.
    m_struRecord = r;
    m_aPointArray.RemoveAll();
    for (DWORD i = 0; i < r.PointCount; ++i) {
        tagPDPoint p = {};
        CPDArchiveReader(ar) >> p.x >> p.y;
        if (!m_aPointArray.Add(p))
            return false;
    }
    CalcBoundRect(m_rcBound);
    return true;
}

bool CPDAnnotStroke::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDAnnotFreeHand& r = m_struRecord;
    CPDArchiveWriter fields(ar);
    fields << r.Flag << r.Width;
    WriteColor(fields, r.Color);
    fields << r.PointCount;
    // Where the array holds fewer points, the last one is repeated.
    tagPDPoint last = {0, 0};
    for (DWORD i = 0; i < r.PointCount; ++i) {
        // Exactly PointCount points must follow the count, or a reader would take other bytes for
        // points. With a count of 4 and points A and B this writes A, B, B, B; with an empty
        // array, (0, 0) each time.
        if (int(i) < m_aPointArray.GetCount())
            last = m_aPointArray[int(i)];
        fields << last.x << last.y;
    }
    return true;
}

void CPDAnnotStroke::GetBound(tagPDRect& rc)
{
    // m_rcBound holds the bare points and the width is added on each call, so a new width needs no
    // new extent.
    rc = Grown(m_rcBound, m_struRecord.Width);
}

bool CPDAnnotStroke::HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    const DWORD n = std::min<DWORD>(m_struRecord.PointCount, DWORD(m_aPointArray.GetCount()));
    if (m_struRecord.PointCount < 2 || n < 2)
        return false;
    const POINT m = {x, y};
    POINT prev = Device(pApp, m_aPointArray[0].x, m_aPointArray[0].y);
    for (DWORD i = 1; i < n; ++i) {
        const POINT cur = Device(pApp, m_aPointArray[int(i)].x, m_aPointArray[int(i)].y);
        // Each pair of neighbouring points is one segment, tested within 5 pixels for free-hand
        // strokes and 10 for highlighters. The end of one segment is kept as the start of the
        // next, so every point is mapped once.
        if (PDGraphics::HitTestLine(prev, cur, m, HitTolerance()))
            return true;
        prev = cur;
    }
    return false;
}

// --- Text ------------------------------------------------------------------------------

void CPDAnnotText::SetPDAnnotTextStru(const tagPDAnnotText& r)
{
    m_struPDAnnotText = r;
    SetObjectType(PD_OBJ_ANNOT_TEXT);
}

DWORD CPDAnnotText::GetSerializeSize()
{
    return DWORD(2 * (m_strText.length() + m_strFontName.length()) + 68);
}

bool CPDAnnotText::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < kTextCoreBytes)
        return false;
    // Fields go into a copy and the strings into locals; the members change only once both strings
    // are read. A body that ends early leaves the annotation as it was.
    tagPDAnnotText r = m_struPDAnnotText;
    tagPDFontDescriptor& f = r.FontDescriptor;
    ar >> r.Flag;
    ReadColor(ar, r.Color);
    ar >> r.StartPoint.x >> r.StartPoint.y >> f.Ascent >> f.Descent >> f.Height >> f.CharSet >> f.Leading >>
        f.AveCharWidth >> f.MaxCharWidth >> f.Weight >> f.Style >> f.Orientation;
    DWORD nName = 0, nText = 0;
    PDUTF16String strName, strText;
    ar >> nName;
    // The name's length varies, so the four bytes of the text's count need a check of their own
    // here; the one at the top cannot cover them.
    if (!ReadUtf16(ar, nName, strName) || ar.Remaining() < 4)
        return false;
    ar >> nText;
    if (!ReadUtf16(ar, nText, strText))
        return false;
    m_struPDAnnotText = r;
    m_strFontName = strName;
    m_strText = strText;
    return true;
}

bool CPDAnnotText::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDAnnotText& r = m_struPDAnnotText;
    const tagPDFontDescriptor& f = r.FontDescriptor;
    ar << r.Flag;
    WriteColor(ar, r.Color);
    ar << r.StartPoint.x << r.StartPoint.y << f.Ascent << f.Descent << f.Height << f.CharSet << f.Leading
       << f.AveCharWidth << f.MaxCharWidth << f.Weight << f.Style << f.Orientation;
    // Converted before anything is counted, because the counts are in UTF-16 units and a character
    // beyond the basic plane takes two. ReadCoreData_Early relies on them to find where each
    // string ends.
    const std::vector<uint16_t> name = Utf16Units(m_strFontName), text = Utf16Units(m_strText);
    ar << uint32_t(name.size());
    WriteUtf16(ar, name);
    ar << uint32_t(text.size());
    WriteUtf16(ar, text);
    return true;
}

void CPDAnnotText::GetBound(tagPDRect& rc)
{
    // The extent comes from SetBoundRect, not from the record. Until it has been set, all four
    // edges are 0, also for a text just read.
    rc = Ordered(m_rcBound.left, m_rcBound.top, m_rcBound.right, m_rcBound.bottom);
}

bool CPDAnnotText::HitTestOn(const IPDDrawApp* pApp, int32_t x, int32_t y)
{
    tagPDRect rc;
    GetBound(rc);
    const RECT device = {PDAnnotDeviceX(pApp, rc.left), PDAnnotDeviceY(pApp, rc.top), PDAnnotDeviceX(pApp, rc.right),
                         PDAnnotDeviceY(pApp, rc.bottom)};
    return PtInRect(&device, {x, y}) != 0;
}

// --- Pointer ---------------------------------------------------------------------------

CPDPointer::~CPDPointer()
{
    // The object owns both buffers; either may still be null, which delete[] accepts.
    delete[] m_pUnicodeText;
    delete[] m_pCutUnicodeText;
}

void CPDPointer::SetPointerColor(uint32_t clr)
{
    // For 0x00FF8040 this gives red 0x40, green 0x80 and blue 0xFF; the top eight bits are
    // dropped.
    m_struPDPointer.Color = {uint8_t(clr & 0xFF), uint8_t((clr >> 8) & 0xFF), uint8_t((clr >> 16) & 0xFF)};
}

void CPDPointer::SetPDPointerStru(const tagPDPointer& r)
{
    m_struPDPointer = r;
    SetObjectType(PD_OBJ_POINTER);
}

void CPDPointer::SetPDPointerTextData(const wchar_t* pUnicodeText, DWORD dwUnicodeTextLength)
{
    // The old label goes before the new one is copied, so pUnicodeText must not point into this
    // object's own text, such as the result of GetPDPointerText. A null argument just clears the
    // label.
    delete[] m_pUnicodeText;
    m_pUnicodeText = nullptr;
    m_dwUnicodeTextLength = 0;
    if (!pUnicodeText)
        return;
    const size_t n = std::wcslen(pUnicodeText);
    // Without memory the pointer is left with no label and a length of 0, the state set above.
    m_pUnicodeText = new (std::nothrow) wchar_t[n + 1];
    if (!m_pUnicodeText)
        return;
    // The extra character is the terminator, which GetPDPointerText hands out with the text.
    std::wmemcpy(m_pUnicodeText, pUnicodeText, n + 1);
    // A length beyond the text would let readers of the label run past it.
    m_dwUnicodeTextLength = DWORD(std::min<size_t>(dwUnicodeTextLength, n));
}

bool CPDPointer::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < kPointerCoreBytes)
        return false;
    tagPDPointer& r = m_struPDPointer;
    CPDArchiveReader fields(ar);
    ReadColor(fields, r.Color);
    fields >> r.Position.x >> r.Position.y >> r.PointShapeID;
    return true;
}

bool CPDPointer::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDPointer& r = m_struPDPointer;
    CPDArchiveWriter fields(ar);
    WriteColor(fields, r.Color);
    fields << r.Position.x << r.Position.y << r.PointShapeID;
    return true;
}

void CPDPointer::WriteLabel(CPDArchive& ar, bool bWithLength)
{
    std::vector<uint16_t> units;
    // Only the stated length is written: "Anna" with a length of 2 goes out as "An", two units.
    if (m_pUnicodeText && m_dwUnicodeTextLength)
        units = Utf16Units(PDUTF16String(std::wstring(m_pUnicodeText, m_dwUnicodeTextLength)));
    // The length is in bytes, so those two units give 4. An empty label still writes a 0 here,
    // which Do_Read expects before the node id.
    if (bWithLength)
        ar << uint32_t(2 * units.size());
    WriteUtf16(ar, units);
}

void CPDPointer::ReadLabel(CPDArchive& ar, DWORD nBytes)
{
    // A length beyond the body is cut to what is there. Halving then gives the units: 7 bytes make
    // 3 units and one odd byte.
    nBytes = std::min(nBytes, ar.Remaining());
    PDUTF16String label;
    // An odd last byte is skipped with the label.
    if (ReadUtf16(ar, nBytes / 2, label) && (nBytes & 1)) {
        uint8_t odd = 0;
        ar >> odd;
    }
    // An empty label is passed as null, which frees any label the pointer had before.
    SetPDPointerTextData(label.empty() ? nullptr : label.c_str(), DWORD(label.length()));
}
