// Regions of the host as lists of boxes, the box helpers, and the readers of
// the geometry lists that the extension's drawing packets carry (region,
// rectangles, points, segments, arcs), each a u32 count and its elements,
// little-endian.
#pragma once

#include "appshare/protocol/stream/XhStream.h"
#include "docshare/gdi/x11/TsRecords.h"
#include "docshare/gdi/x11/XTimerBase.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

struct tagXRelayBox {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
};
typedef tagXRelayBox XRelayBox;

// nRects boxes; allocated with room for at least one (XhAllocXRelayRegion).
struct tagXRelayRegion {
    int32_t nRects;
    XRelayBox rects[1];
};

// A region block with room for n boxes (at least one), nRects = n; null
// when memory runs out. Freed with XhFreeXRelayRegion.
tagXRelayRegion* XhAllocXRelayRegion(int32_t n);
void XhFreeXRelayRegion(tagXRelayRegion* pRegion);

class CXhBoxList : public CXhArray<tagXRelayBox, 16> {
public:
    CXhBoxList() = default;
    CXhBoxList(const CXhBoxList& other) { *this = other; }
    CXhBoxList& operator=(const CXhBoxList& other);
    // Inserts n boxes before index; the new count, or the old one when
    // nothing was inserted (bad index, no boxes, no room).
    int InsertAt(int index, const tagXRelayBox* pItem, int nItem);
    // Null when index is not below the count.
    tagXRelayBox* GetReference(int index);
};

bool PointInBox(const XRelayBox* pBox, int x, int y);
bool IsEmptyBox(const XRelayBox* lpBox);
bool IsEqualBox(const XRelayBox* lpBox1, const XRelayBox* lpBox2);
void TranslateBox(XRelayBox* lpBox, int x, int y);
void CalculateBoundingBox(XRelayBox* lpBound, const XRelayBox* lpBoxes, int nBoxes);
void ValidateBox(XRelayBox* lpBox);
void IntersectBox(XRelayBox* lpResult, const XRelayBox* lpSrc1, const XRelayBox* lpSrc2);
// The source minus the second box as up to four boxes (top band, left,
// right, bottom band); their number.
int SubtractBox(const XRelayBox* pSrcBox, const XRelayBox* pDestBox, XRelayBox* pResultBox);
void TranslateRegion(tagXRelayRegion* pRegion, int x, int y);
// The boxes of the first then of the second (either may be null); null when
// they have no box together or memory runs out.
tagXRelayRegion* UnionRegion(const tagXRelayRegion* lpRegion1, const tagXRelayRegion* lpRegion2);
// All zero for a null or empty region.
void RegionBoundingBox(const tagXRelayRegion* pRegion, XRelayBox* lpBox);

class CXhRegion {
public:
    CXhRegion() = default;
    explicit CXhRegion(const XRelayBox* pBox);
    CXhRegion(const CXhRegion& rgn) { *this = rgn; }
    CXhRegion& operator=(const CXhRegion& rgn);

    bool IsEmpty() const { return m_boxes.GetCount() == 0; }
    void Empty() { m_boxes.RemoveAll(); }
    int GetCount() const { return m_boxes.GetCount(); }
    XRelayBox* GetBox(int index) { return m_boxes.GetReference(index); }
    XRelayBox* operator[](int index) { return GetBox(index); }
    // pBox untouched for an empty region.
    void BoundingBox(XRelayBox* pBox) const;
    int CreateFromBox(const XRelayBox* pBox);
    int FastCombineBox(const XRelayBox* pBox);
    int FastCombineRegion(const CXhRegion& rgn);
    int CombineBox(const XRelayBox* pBox);
    int CombineRegion(const CXhRegion& rgn);
    int SubtractBox(const XRelayBox* pBox);
    int SubtractRegion(const CXhRegion& rgn);
    int IntersectBox(const XRelayBox* pBox);
    void Translate(int x, int y);

    CXhBoxList m_boxes;
};

// Readers: each reads one record at the stream's position and returns an
// array (delete[]) whose count goes to the out-parameter, or null when the
// count is below 1, the elements do not fit in the rest of the data, or
// memory runs out (the out-parameter is then untouched).
XRelayBox* CreateXRelayRegionFromStream(CXhRStream& rStream, int* pBoxes);
// nRects = the count read (0 for a count that cannot be read or is 0); null
// when the boxes do not fit in the data or memory runs out.
tagXRelayRegion* CreateXRelayRegionFromStream(CXhRStream& rStream);
// Empties rgn, then appends the record's boxes; the box count (0 and an
// empty region for a record that does not fit).
int GetRegionFromStream(CXhRStream& rStream, CXhRegion& rgn);
XRectangle* CreateXRelayRectListFromStream(CXhRStream& rStream, int* pRects);
XRectangle* CreatePolyRectangleListFromStream(CXhRStream& rStream, int* pRect);
XPoint* CreatePointListFromStream(CXhRStream& rStream, int* pPoints);
tagTSPoint16* CreateTsPointListFromStream(CXhRStream& rStream, int* pPoints);
XSegment* CreatePolySegmentListFromStream(CXhRStream& rStream, int* pSegment);
XArc* CreatePolyArcListFromStream(CXhRStream& rStream, int* pArc);

// Clip lists of the orders (delete[]): for boxes, one entry each (none for
// a count of 0), null when memory runs out, for a negative count or a null
// list of boxes; for a region, null also when it is null or has no box.
tagTSRect16* CreateTsRegionFromXRelayBox(const XRelayBox* lpXrBox, int nXrBoxes);
tagTSRect16* CreateTsRegionFromXRelayRegion(const tagXRelayRegion* lpRegion, int* nTsRects);

// Bit order of each byte reversed in place.
void ConversCharBitOrder(int count, uint8_t* chars);
inline uint32_t XhMakeDWord(uint16_t low, uint16_t high)
{
    return uint32_t(high) << 16 | low;
}
inline uint16_t XhMakeWordID(uint16_t low, uint16_t high)
{
    return uint16_t((low << 3) + high);
}

}  // namespace appshare
