// Box lists, regions of boxes and the geometry list readers.
#include "appshare/host/XhRegion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace appshare {

namespace {

// The count of a list record whose elements of elemSize bytes all lie in
// the rest of the data; -1 when the count cannot be read, 0 for an empty
// record, -2 when the elements run past the data.
int64_t ReadCount(CXhRStream& s, int32_t elemSize)
{
    uint32_t n = 0;
    if (!s.ReadU32(n))
        return -1;
    if (n == 0)
        return 0;
    if (int64_t(n) * elemSize > s.Remaining())
        return -2;
    return int64_t(n);
}

bool ReadBox(CXhRStream& s, XRelayBox& b)
{
    return s.ReadI16(b.x1) && s.ReadI16(b.y1) && s.ReadI16(b.x2) && s.ReadI16(b.y2);
}

bool ReadRect(CXhRStream& s, XRectangle& r)
{
    return s.ReadI16(r.x) && s.ReadI16(r.y) && s.ReadU16(r.width) && s.ReadU16(r.height);
}

bool ReadPoint(CXhRStream& s, XPoint& p)
{
    return s.ReadI16(p.x) && s.ReadI16(p.y);
}

bool ReadTsPoint(CXhRStream& s, tagTSPoint16& p)
{
    return s.ReadI16(p.x) && s.ReadI16(p.y);
}

bool ReadSegment(CXhRStream& s, XSegment& g)
{
    return s.ReadI16(g.x1) && s.ReadI16(g.y1) && s.ReadI16(g.x2) && s.ReadI16(g.y2);
}

bool ReadArc(CXhRStream& s, XArc& a)
{
    return s.ReadI16(a.x) && s.ReadI16(a.y) && s.ReadU16(a.width) && s.ReadU16(a.height) &&
           s.ReadI16(a.angle1) && s.ReadI16(a.angle2);
}

template <typename T, bool (*ReadOne)(CXhRStream&, T&)>
T* ReadList(CXhRStream& s, int32_t elemSize, int* pCount)
{
    const int64_t n = ReadCount(s, elemSize);
    if (n < 1)
        return nullptr;
    T* out = new (std::nothrow) T[size_t(n)];
    if (!out)
        return nullptr;
    for (int64_t i = 0; i < n; ++i)
        if (!ReadOne(s, out[i])) {
            delete[] out;
            return nullptr;
        }
    if (pCount)
        *pCount = int(n);
    return out;
}

}  // namespace

tagXRelayRegion* XhAllocXRelayRegion(int32_t n)
{
    if (n < 0)
        return nullptr;
    const size_t bytes = sizeof(tagXRelayRegion) + size_t(n > 1 ? n - 1 : 0) * sizeof(XRelayBox);
    auto* r = static_cast<tagXRelayRegion*>(std::calloc(1, bytes));
    if (r)
        r->nRects = n;
    return r;
}

void XhFreeXRelayRegion(tagXRelayRegion* pRegion)
{
    std::free(pRegion);
}

CXhBoxList& CXhBoxList::operator=(const CXhBoxList& other)
{
    if (this != &other) {
        RemoveAll();
        Add(other.GetData(), other.GetCount());
    }
    return *this;
}

int CXhBoxList::InsertAt(int index, const tagXRelayBox* pItem, int nItem)
{
    if (!pItem || nItem <= 0 || index < 0 || index > m_nItem || nItem > INT32_MAX - m_nItem ||
        SafeGrow(m_nItem + nItem) == 0)
        return m_nItem;
    tagXRelayBox* p = GetData();
    std::memmove(p + index + nItem, p + index, size_t(m_nItem - index) * sizeof(tagXRelayBox));
    std::memcpy(p + index, pItem, size_t(nItem) * sizeof(tagXRelayBox));
    m_nItem += nItem;
    return m_nItem;
}

tagXRelayBox* CXhBoxList::GetReference(int index)
{
    if (index < 0 || index >= m_nItem)
        return nullptr;
    return GetData() + index;
}

bool PointInBox(const XRelayBox* pBox, int x, int y)
{
    return x >= pBox->x1 && x <= pBox->x2 && y >= pBox->y1 && y <= pBox->y2;
}

bool IsEmptyBox(const XRelayBox* lpBox)
{
    return lpBox->x1 == lpBox->x2 || lpBox->y1 == lpBox->y2;
}

bool IsEqualBox(const XRelayBox* a, const XRelayBox* b)
{
    return a->x1 == b->x1 && a->y1 == b->y1 && a->x2 == b->x2 && a->y2 == b->y2;
}

void TranslateBox(XRelayBox* b, int x, int y)
{
    // Boxes are 16-bit: an offset of any size wraps as the fields do (the
    // sum overflowed an int for offsets a packet can carry).
    b->x1 = int16_t(uint16_t(uint32_t(b->x1) + uint32_t(x)));
    b->x2 = int16_t(uint16_t(uint32_t(b->x2) + uint32_t(x)));
    b->y1 = int16_t(uint16_t(uint32_t(b->y1) + uint32_t(y)));
    b->y2 = int16_t(uint16_t(uint32_t(b->y2) + uint32_t(y)));
}

void CalculateBoundingBox(XRelayBox* lpBound, const XRelayBox* lpBoxes, int nBoxes)
{
    if (!lpBoxes || nBoxes < 1)
        return;
    *lpBound = lpBoxes[0];
    for (int i = 1; i < nBoxes; ++i) {
        lpBound->x1 = std::min(lpBound->x1, lpBoxes[i].x1);
        lpBound->y1 = std::min(lpBound->y1, lpBoxes[i].y1);
        lpBound->x2 = std::max(lpBound->x2, lpBoxes[i].x2);
        lpBound->y2 = std::max(lpBound->y2, lpBoxes[i].y2);
    }
}

void ValidateBox(XRelayBox* b)
{
    if (b->x1 > b->x2)
        b->x2 = b->x1;
    if (b->y1 > b->y2)
        b->y2 = b->y1;
}

void IntersectBox(XRelayBox* r, const XRelayBox* a, const XRelayBox* b)
{
    XRelayBox i;
    i.x1 = std::max(a->x1, b->x1);
    i.y1 = std::max(a->y1, b->y1);
    i.x2 = std::min(a->x2, b->x2);
    i.y2 = std::min(a->y2, b->y2);
    ValidateBox(&i);
    *r = i;
}

int SubtractBox(const XRelayBox* src, const XRelayBox* sub, XRelayBox* out)
{
    XRelayBox i;
    IntersectBox(&i, src, sub);
    if (IsEmptyBox(&i)) {
        out[0] = *src;
        return 1;
    }
    int n = 0;
    if (src->y1 < i.y1)
        out[n++] = {src->x1, src->y1, src->x2, i.y1};
    if (src->x1 < i.x1)
        out[n++] = {src->x1, i.y1, i.x1, i.y2};
    if (i.x2 < src->x2)
        out[n++] = {i.x2, i.y1, src->x2, i.y2};
    if (i.y2 < src->y2)
        out[n++] = {src->x1, i.y2, src->x2, src->y2};
    return n;
}

void TranslateRegion(tagXRelayRegion* pRegion, int x, int y)
{
    if (!pRegion)
        return;
    for (int32_t i = 0; i < pRegion->nRects; ++i)
        TranslateBox(&pRegion->rects[i], x, y);
}

tagXRelayRegion* UnionRegion(const tagXRelayRegion* r1, const tagXRelayRegion* r2)
{
    const int32_t n1 = r1 ? std::max(r1->nRects, 0) : 0;
    const int32_t n2 = r2 ? std::max(r2->nRects, 0) : 0;
    if (n1 + int64_t(n2) < 1 || n1 + int64_t(n2) > INT32_MAX / int32_t(sizeof(XRelayBox)))
        return nullptr;
    tagXRelayRegion* u = XhAllocXRelayRegion(n1 + n2);
    if (!u)
        return nullptr;
    if (n1)
        std::memcpy(u->rects, r1->rects, size_t(n1) * sizeof(XRelayBox));
    if (n2)
        std::memcpy(u->rects + n1, r2->rects, size_t(n2) * sizeof(XRelayBox));
    return u;
}

void RegionBoundingBox(const tagXRelayRegion* pRegion, XRelayBox* lpBox)
{
    *lpBox = {0, 0, 0, 0};
    if (pRegion && pRegion->nRects > 0)
        CalculateBoundingBox(lpBox, pRegion->rects, pRegion->nRects);
}

CXhRegion::CXhRegion(const XRelayBox* pBox)
{
    CreateFromBox(pBox);
}

CXhRegion& CXhRegion::operator=(const CXhRegion& rgn)
{
    m_boxes = rgn.m_boxes;
    return *this;
}

void CXhRegion::BoundingBox(XRelayBox* pBox) const
{
    CalculateBoundingBox(pBox, m_boxes.GetData(), m_boxes.GetCount());
}

int CXhRegion::CreateFromBox(const XRelayBox* pBox)
{
    Empty();
    return FastCombineBox(pBox);
}

int CXhRegion::FastCombineBox(const XRelayBox* pBox)
{
    return m_boxes.Add(pBox, pBox ? 1 : 0);
}

int CXhRegion::FastCombineRegion(const CXhRegion& rgn)
{
    if (&rgn == this) {
        const CXhRegion copy(rgn);
        return m_boxes.Add(copy.m_boxes.GetData(), copy.GetCount());
    }
    return m_boxes.Add(rgn.m_boxes.GetData(), rgn.GetCount());
}

int CXhRegion::CombineBox(const XRelayBox* pBox)
{
    if (!pBox)
        return GetCount();
    CXhRegion rest(pBox);
    for (int i = 0; i < GetCount() && !rest.IsEmpty(); ++i)
        rest.SubtractBox(m_boxes.GetData() + i);
    return FastCombineRegion(rest);
}

int CXhRegion::CombineRegion(const CXhRegion& rgn)
{
    const CXhRegion other(rgn);
    for (int i = 0; i < other.GetCount(); ++i)
        CombineBox(other.m_boxes.GetData() + i);
    return GetCount();
}

int CXhRegion::SubtractBox(const XRelayBox* pBox)
{
    if (!pBox)
        return GetCount();
    for (int i = GetCount() - 1; i >= 0; --i) {
        XRelayBox parts[4];
        const XRelayBox box = m_boxes[i];
        const int n = appshare::SubtractBox(&box, pBox, parts);
        if (n == 1 && IsEqualBox(&parts[0], &box))
            continue;
        m_boxes.RemoveAt(i, 1);
        if (n > 0)
            m_boxes.InsertAt(i, parts, n);
    }
    return GetCount();
}

int CXhRegion::SubtractRegion(const CXhRegion& rgn)
{
    const CXhRegion other(rgn);
    for (int i = 0; i < other.GetCount(); ++i)
        SubtractBox(other.m_boxes.GetData() + i);
    return GetCount();
}

int CXhRegion::IntersectBox(const XRelayBox* pBox)
{
    if (!pBox)
        return GetCount();
    for (int i = GetCount() - 1; i >= 0; --i) {
        XRelayBox r;
        appshare::IntersectBox(&r, &m_boxes[i], pBox);
        if (IsEmptyBox(&r))
            m_boxes.RemoveAt(i, 1);
        else
            m_boxes[i] = r;
    }
    return GetCount();
}

void CXhRegion::Translate(int x, int y)
{
    for (int i = 0; i < GetCount(); ++i)
        TranslateBox(&m_boxes[i], x, y);
}

XRelayBox* CreateXRelayRegionFromStream(CXhRStream& rStream, int* pBoxes)
{
    return ReadList<XRelayBox, ReadBox>(rStream, 8, pBoxes);
}

tagXRelayRegion* CreateXRelayRegionFromStream(CXhRStream& rStream)
{
    int64_t n = ReadCount(rStream, 8);
    if (n == -2)
        return nullptr;
    if (n < 0)
        n = 0;
    tagXRelayRegion* r = XhAllocXRelayRegion(int32_t(n));
    if (!r)
        return nullptr;
    for (int32_t i = 0; i < r->nRects; ++i)
        ReadBox(rStream, r->rects[i]);
    return r;
}

int GetRegionFromStream(CXhRStream& rStream, CXhRegion& rgn)
{
    rgn.Empty();
    const int64_t n = ReadCount(rStream, 8);
    for (int64_t i = 0; i < n; ++i) {
        XRelayBox b;
        ReadBox(rStream, b);
        if (rgn.FastCombineBox(&b) != int(i + 1)) {
            rgn.Empty();
            break;
        }
    }
    return rgn.GetCount();
}

XRectangle* CreateXRelayRectListFromStream(CXhRStream& rStream, int* pRects)
{
    return ReadList<XRectangle, ReadRect>(rStream, 8, pRects);
}

XRectangle* CreatePolyRectangleListFromStream(CXhRStream& rStream, int* pRect)
{
    return ReadList<XRectangle, ReadRect>(rStream, 8, pRect);
}

XPoint* CreatePointListFromStream(CXhRStream& rStream, int* pPoints)
{
    return ReadList<XPoint, ReadPoint>(rStream, 4, pPoints);
}

tagTSPoint16* CreateTsPointListFromStream(CXhRStream& rStream, int* pPoints)
{
    return ReadList<tagTSPoint16, ReadTsPoint>(rStream, 4, pPoints);
}

XSegment* CreatePolySegmentListFromStream(CXhRStream& rStream, int* pSegment)
{
    return ReadList<XSegment, ReadSegment>(rStream, 8, pSegment);
}

XArc* CreatePolyArcListFromStream(CXhRStream& rStream, int* pArc)
{
    return ReadList<XArc, ReadArc>(rStream, 12, pArc);
}

tagTSRect16* CreateTsRegionFromXRelayBox(const XRelayBox* lpXrBox, int nXrBoxes)
{
    // No boxes give an empty list; a negative count, or boxes that are not
    // there, none.
    if (nXrBoxes < 0 || (!lpXrBox && nXrBoxes > 0))
        return nullptr;
    auto* out = new (std::nothrow) tagTSRect16[size_t(nXrBoxes)];
    if (!out)
        return nullptr;
    for (int i = 0; i < nXrBoxes; ++i)
        out[i] = {lpXrBox[i].x1, lpXrBox[i].y1, lpXrBox[i].x2, lpXrBox[i].y2};
    return out;
}

tagTSRect16* CreateTsRegionFromXRelayRegion(const tagXRelayRegion* lpRegion, int* nTsRects)
{
    if (!lpRegion || lpRegion->nRects < 1)
        return nullptr;
    tagTSRect16* out = CreateTsRegionFromXRelayBox(lpRegion->rects, lpRegion->nRects);
    if (out && nTsRects)
        *nTsRects = lpRegion->nRects;
    return out;
}

void ConversCharBitOrder(int count, uint8_t* chars)
{
    for (int i = 0; chars && i < count; ++i) {
        uint8_t b = chars[i];
        b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
        b = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
        chars[i] = b;
    }
}

}  // namespace appshare
