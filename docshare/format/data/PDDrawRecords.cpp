#include "docshare/format/data/PDDrawRecords.h"

#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/format/data/PDRenderingTarget.h"

#include <cstring>

namespace {

// The object an id names, found once and kept; a failed search is repeated
// at the next call.
template <typename T>
T* PDRecordLookup(CPDIDObject* pOwner, T*& pCache, IPDPageContext* pPage, uint32_t dwID, bool bPresent, uint16_t nType)
{
    if (!pCache && bPresent)
        pCache = dynamic_cast<T*>(PDFindObject(pOwner, pPage, dwID, nType));
    return pCache;
}

void StoreID(uint32_t& dwField, uint32_t dwID)
{
    if (dwID != PD_NO_OBJECT)
        dwField = dwID;
}

DWORD PointSize(const tagPDPoint& pt)
{
    return CPDPoint::Estimate(pt.x, pt.y);
}

DWORD SizeSize(const tagPDSize& s)
{
    return CPDPoint::Estimate(s.width, s.height);
}

void WritePoint(CPDArchive& ar, const tagPDPoint& pt)
{
    CPDPoint::Write(ar, pt.x, pt.y);
}

void ReadPoint(CPDArchive& ar, tagPDPoint& pt)
{
    CPDPoint::Read(ar, pt.x, pt.y);
}

void WriteSize(CPDArchive& ar, const tagPDSize& s)
{
    CPDPoint::Write(ar, s.width, s.height);
}

void ReadSize(CPDArchive& ar, tagPDSize& s)
{
    CPDPoint::Read(ar, s.width, s.height);
}

constexpr uint16_t kVectorType = 41;
constexpr uint16_t kPenType = 40;
constexpr uint16_t kBrushType = 39;
constexpr uint16_t kRegionType = 42;
constexpr uint16_t kBitmapType = 43;
constexpr uint16_t kMatrixType = 50;

} // namespace

// --- Vector record ------------------------------------------------------------

CPDVectorDraw::CPDVectorDraw() : m_rec{0, PD_NO_OBJECT, PD_NO_OBJECT, PD_NO_OBJECT, PD_NO_OBJECT}
{
    SetObjectType(PD_OBJ_VECTOR_DRAW);
}

void CPDVectorDraw::SetVectorID(uint32_t id)
{
    StoreID(m_rec.Vector, id);
}

void CPDVectorDraw::SetPenID(uint32_t id)
{
    if (id == PD_NO_OBJECT)
        return;
    m_rec.VectorPen = id;
    SetPenExisting();
}

void CPDVectorDraw::SetBrushID(uint32_t id)
{
    if (id == PD_NO_OBJECT)
        return;
    m_rec.VectorBrush = id;
    SetBrushExisting();
}

void CPDVectorDraw::SetTransformID(uint32_t id)
{
    if (id == PD_NO_OBJECT)
        return;
    m_rec.VectorTransform = id;
    SetTransformExisting();
}

CPDVector* CPDVectorDraw::FindVector(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pVector, pPage, m_rec.Vector, true, kVectorType);
}

CPDPen2* CPDVectorDraw::FindPen(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pPen, pPage, m_rec.VectorPen, IsTherePen(), kPenType);
}

CPDBrush2* CPDVectorDraw::FindBrush(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pBrush, pPage, m_rec.VectorBrush, IsThereBrush(), kBrushType);
}

CPDMatrix* CPDVectorDraw::FindTransform(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pTransform, pPage, m_rec.VectorTransform, IsThereTransform(), kMatrixType);
}

void CPDVectorDraw::Draw(IPDRendering& oRendering, PDGraphicContext*, IPDPageContext* pPage)
{
    CPDVector* pVector = FindVector(pPage);
    CPDPen2* pPen = FindPen(pPage);
    CPDBrush2* pBrush = FindBrush(pPage);
    CPDMatrix* pMatrix = FindTransform(pPage);
    if (pVector)
        oRendering.DrawVector(pVector, pPen, pBrush, pMatrix, pPage);
}

DWORD CPDVectorDraw::GetSerializeSize()
{
    return 17 + (IsTherePen() ? 4 : 0) + (IsThereBrush() ? 4 : 0) + (IsThereTransform() ? 4 : 0);
}

bool CPDVectorDraw::WriteBody(CPDArchive& ar, CPDDoc&)
{
    ar << m_rec.Flag << m_rec.Vector;
    if (IsTherePen())
        ar << m_rec.VectorPen;
    if (IsThereBrush())
        ar << m_rec.VectorBrush;
    if (IsThereTransform())
        ar << m_rec.VectorTransform;
    return true;
}

void CPDVectorDraw::ReadBody(CPDArchive& ar, CPDDoc&)
{
    m_pVector = nullptr;
    m_pPen = nullptr;
    m_pBrush = nullptr;
    m_pTransform = nullptr;
    ar >> m_rec.Flag >> m_rec.Vector;
    if (IsTherePen())
        ar >> m_rec.VectorPen;
    if (IsThereBrush())
        ar >> m_rec.VectorBrush;
    if (IsThereTransform())
        ar >> m_rec.VectorTransform;
}

// --- Region record ------------------------------------------------------------

CPDRegionDraw2::CPDRegionDraw2() : m_rec{0, PD_NO_OBJECT, PD_NO_OBJECT, PD_NO_OBJECT}
{
    SetObjectType(PD_OBJ_REGION_DRAW2);
}

void CPDRegionDraw2::SetRegionID(uint32_t id)
{
    StoreID(m_rec.Region, id);
}

void CPDRegionDraw2::SetBrushID(uint32_t id)
{
    StoreID(m_rec.ActionData, id);
}

void CPDRegionDraw2::SetTransformID(uint32_t id)
{
    if (id == PD_NO_OBJECT)
        return;
    m_rec.RegionTransform = id;
    SetTransformExisting();
}

CPDRegion2* CPDRegionDraw2::FindRegion(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pRegion, pPage, m_rec.Region, true, kRegionType);
}

CPDBrush2* CPDRegionDraw2::FindBrush(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pBrush, pPage, m_rec.ActionData, IsThereBrush(), kBrushType);
}

CPDMatrix* CPDRegionDraw2::FindTransform(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pTransform, pPage, m_rec.RegionTransform, IsThereTransform(), kMatrixType);
}

void CPDRegionDraw2::Draw(IPDRendering& oRendering, PDGraphicContext*, IPDPageContext* pPage)
{
    const uint8_t nAction = GetAction();
    CPDRegion2* pRegion = FindRegion(pPage);
    CPDBrush2* pBrush = FindBrush(pPage);
    CPDMatrix* pMatrix = FindTransform(pPage);
    // The renderer's own lookups fall back to the document's current page.
    if (pRegion)
        oRendering.DrawRegion(nAction, pRegion, pBrush, pMatrix, nullptr);
}

DWORD CPDRegionDraw2::GetSerializeSize()
{
    return 17 + (IsThereBrush() ? 4 : 0) + (IsThereTransform() ? 4 : 0);
}

bool CPDRegionDraw2::WriteBody(CPDArchive& ar, CPDDoc&)
{
    ar << m_rec.Flag << m_rec.Region;
    if (IsThereBrush())
        ar << m_rec.ActionData;
    if (IsThereTransform())
        ar << m_rec.RegionTransform;
    return true;
}

void CPDRegionDraw2::ReadBody(CPDArchive& ar, CPDDoc&)
{
    m_pRegion = nullptr;
    m_pBrush = nullptr;
    m_pTransform = nullptr;
    ar >> m_rec.Flag >> m_rec.Region;
    if (IsThereBrush())
        ar >> m_rec.ActionData;
    if (IsThereTransform())
        ar >> m_rec.RegionTransform;
}

// --- Clip record --------------------------------------------------------------

CPDClipDraw::CPDClipDraw() : m_rec{0, {static_cast<int32_t>(PD_NO_OBJECT), 0}, PD_NO_OBJECT}
{
    SetObjectType(PD_OBJ_CLIP_DRAW);
}

void CPDClipDraw::SetRegionID(uint32_t id)
{
    if (id != PD_NO_OBJECT)
        m_rec.Region.x = static_cast<int32_t>(id);
}

void CPDClipDraw::SetTransformID(uint32_t id)
{
    if (id == PD_NO_OBJECT)
        return;
    m_rec.ClipTransform = id;
    SetTransformExisting();
}

CPDRegion2* CPDClipDraw::FindRegion(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pRegion, pPage, GetRegionID(), IsThereRegion(), kRegionType);
}

CPDMatrix* CPDClipDraw::FindTransform(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pTransform, pPage, m_rec.ClipTransform, IsThereTransform(), kMatrixType);
}

void CPDClipDraw::Draw(IPDRendering& oRendering, PDGraphicContext*, IPDPageContext* pPage)
{
    const uint8_t nAction = GetAction();
    CPDRegion2* pRegion = IsThereRegion() ? FindRegion(pPage) : nullptr;
    const tagPDPoint offset = m_rec.Region;
    CPDMatrix* pMatrix = FindTransform(pPage);
    oRendering.DrawClip(nAction, pRegion, offset, pMatrix);
}

DWORD CPDClipDraw::GetSerializeSize()
{
    DWORD n = 13;
    if (IsThereOffset())
        n += PointSize(m_rec.Region);
    else if (IsThereRegion())
        n += 4;
    return n + (IsThereTransform() ? 4 : 0);
}

bool CPDClipDraw::WriteBody(CPDArchive& ar, CPDDoc&)
{
    ar << m_rec.Flag;
    if (IsThereOffset())
        WritePoint(ar, m_rec.Region);
    else if (IsThereRegion())
        ar << GetRegionID();
    if (IsThereTransform())
        ar << m_rec.ClipTransform;
    return true;
}

void CPDClipDraw::ReadBody(CPDArchive& ar, CPDDoc&)
{
    m_pRegion = nullptr;
    m_pTransform = nullptr;
    ar >> m_rec.Flag;
    if (IsThereOffset()) {
        ReadPoint(ar, m_rec.Region);
    } else if (IsThereRegion()) {
        uint32_t id = 0;
        ar >> id;
        m_rec.Region.x = static_cast<int32_t>(id);
    }
    if (IsThereTransform())
        ar >> m_rec.ClipTransform;
}

// --- Graphics-mode record -----------------------------------------------------

CPDGraphicsMode::CPDGraphicsMode() : m_rec()
{
    SetObjectType(PD_OBJ_GRAPHICS_MODE);
}

CPDGraphicsMode::CPDGraphicsMode(const tagPDGraphicsMode& rec) : m_rec(rec)
{
    SetObjectType(PD_OBJ_GRAPHICS_MODE);
}

void CPDGraphicsMode::SetRenderingOrigin(const tagPDPoint& pt)
{
    m_rec.Action = PD_GM_RENDERING_ORIGIN;
    std::memcpy(m_rec.ActionData, &pt.x, 4);
    std::memcpy(m_rec.ActionData + 4, &pt.y, 4);
}

tagPDPoint CPDGraphicsMode::GetRenderingOrigin() const
{
    tagPDPoint pt = {};
    std::memcpy(&pt.x, m_rec.ActionData, 4);
    std::memcpy(&pt.y, m_rec.ActionData + 4, 4);
    return pt;
}

void CPDGraphicsMode::SetClearClolr(const tagPDColorAlpha& c)
{
    m_rec.Action = PD_GM_CLEAR_COLOR;
    m_rec.ActionData[0] = c.red;
    m_rec.ActionData[1] = c.green;
    m_rec.ActionData[2] = c.blue;
    m_rec.ActionData[3] = c.alpha;
}

tagPDColorAlpha CPDGraphicsMode::GetClearClolr() const
{
    return {m_rec.ActionData[0], m_rec.ActionData[1], m_rec.ActionData[2], m_rec.ActionData[3]};
}

void CPDGraphicsMode::Draw(IPDRendering& oRendering, PDGraphicContext*, IPDPageContext*)
{
    if (IsThereMode()) {
        oRendering.SetDrawingMode(m_rec.Action, reinterpret_cast<void*>(static_cast<uintptr_t>(m_rec.ActionData[0])));
    } else if (IsThereRenderingOrigin()) {
        int32_t xy[2];
        const tagPDPoint pt = GetRenderingOrigin();
        xy[0] = pt.x;
        xy[1] = pt.y;
        oRendering.SetDrawingMode(m_rec.Action, xy);
    } else if (IsThereColor()) {
        uint8_t rgba[4];
        std::memcpy(rgba, m_rec.ActionData, 4);
        oRendering.SetDrawingMode(m_rec.Action, rgba);
    } else {
        oRendering.SetDrawingMode(m_rec.Action, nullptr);
    }
}

DWORD CPDGraphicsMode::GetSerializeSize()
{
    if (IsThereMode())
        return 14;
    if (IsThereRenderingOrigin())
        return 13 + PointSize(GetRenderingOrigin());
    return IsThereColor() ? 17 : 13;
}

bool CPDGraphicsMode::WriteBody(CPDArchive& ar, CPDDoc&)
{
    ar << m_rec.Action;
    if (IsThereMode())
        ar << m_rec.ActionData[0];
    else if (IsThereRenderingOrigin())
        WritePoint(ar, GetRenderingOrigin());
    else if (IsThereColor())
        ar.Write(m_rec.ActionData, 4);
    return true;
}

void CPDGraphicsMode::ReadBody(CPDArchive& ar, CPDDoc&)
{
    ar >> m_rec.Action;
    if (IsThereMode()) {
        ar >> m_rec.ActionData[0];
    } else if (IsThereRenderingOrigin()) {
        tagPDPoint pt = {};
        ReadPoint(ar, pt);
        SetRenderingOrigin(pt);
    } else if (IsThereColor()) {
        ar.Read(m_rec.ActionData, 4);
    }
}

// --- Bitmap record ------------------------------------------------------------

CPDBitmapDraw::CPDBitmapDraw() : m_rec()
{
    m_rec.Bitmap = PD_NO_OBJECT;
    m_rec.RawBitmap = PD_NO_OBJECT;
    m_rec.Transform = PD_NO_OBJECT;
    SetObjectType(PD_OBJ_BITMAP_DRAW);
}

void CPDBitmapDraw::SetBitmapID(uint32_t id)
{
    StoreID(m_rec.Bitmap, id);
}

void CPDBitmapDraw::SetRawBitmapID(uint32_t id)
{
    StoreID(m_rec.RawBitmap, id);
}

CPDBitmap2* CPDBitmapDraw::FindBitmap(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pBitmap, pPage, m_rec.Bitmap, true, kBitmapType);
}

CPDBitmap2* CPDBitmapDraw::FindRawBitmap(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pRawBitmap, pPage, m_rec.RawBitmap, true, kBitmapType);
}

CPDMatrix* CPDBitmapDraw::FindTransform(IPDPageContext* pPage)
{
    return PDRecordLookup(this, m_pTransform, pPage, m_rec.Transform, true, kMatrixType);
}

void CPDBitmapDraw::Draw(IPDRendering& oRendering, PDGraphicContext*, IPDPageContext* pPage)
{
    CPDBitmap2* pBitmap = FindBitmap(pPage);
    if (!pBitmap)
        return;
    oRendering.DrawImage(pBitmap, FindTransform(pPage), m_rec.DstUpperLeftPosition, m_rec.DstUpperRightPosition,
                         m_rec.DstLowerLeftPosition, m_rec.SrcPosition, m_rec.SrcSize);
}

DWORD CPDBitmapDraw::GetSerializeSize()
{
    return 12 + PointSize(m_rec.DstUpperLeftPosition) + PointSize(m_rec.DstUpperRightPosition) +
           PointSize(m_rec.DstLowerLeftPosition) + PointSize(m_rec.SrcPosition) + SizeSize(m_rec.SrcSize) + 4 +
           PointSize(m_rec.RawSrcPosition) + SizeSize(m_rec.RawSrcSize) + 4 + 4;
}

bool CPDBitmapDraw::WriteBody(CPDArchive& ar, CPDDoc&)
{
    WritePoint(ar, m_rec.DstUpperLeftPosition);
    WritePoint(ar, m_rec.DstUpperRightPosition);
    WritePoint(ar, m_rec.DstLowerLeftPosition);
    WritePoint(ar, m_rec.SrcPosition);
    WriteSize(ar, m_rec.SrcSize);
    ar << m_rec.Bitmap;
    WritePoint(ar, m_rec.RawSrcPosition);
    WriteSize(ar, m_rec.RawSrcSize);
    ar << m_rec.RawBitmap << m_rec.Transform;
    return true;
}

void CPDBitmapDraw::ReadBody(CPDArchive& ar, CPDDoc&)
{
    m_pBitmap = nullptr;
    m_pRawBitmap = nullptr;
    m_pTransform = nullptr;
    ReadPoint(ar, m_rec.DstUpperLeftPosition);
    ReadPoint(ar, m_rec.DstUpperRightPosition);
    ReadPoint(ar, m_rec.DstLowerLeftPosition);
    ReadPoint(ar, m_rec.SrcPosition);
    ReadSize(ar, m_rec.SrcSize);
    ar >> m_rec.Bitmap;
    ReadPoint(ar, m_rec.RawSrcPosition);
    ReadSize(ar, m_rec.RawSrcSize);
    ar >> m_rec.RawBitmap >> m_rec.Transform;
}
