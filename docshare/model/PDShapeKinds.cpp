// The seven shape kinds: each one's part of the record behind the shape core
// (counts checked against the record before anything is allocated) and its
// drawing through the renderer or, for a general shape, through its own
// drawing-object tables.
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDDocument.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Drawing objects move to a new table once the last one would pass this size.
constexpr uint32_t kDrawingTableLimit = 32768;
// Ids carry the table index above these bits.
constexpr unsigned kTableShift = 18;
// With 18 index bits the mask is 0x3FFFF, so a table can have indexes up to 262143 and the bits
// above name the table.
constexpr uint32_t kIndexMask = (1u << kTableShift) - 1;
// Source documents of the newer presentation format have versions above this.
constexpr uint8_t kLastClassicSourceVersion = 99;

// Bytes left in the record: up to nEnd, or the archive's end without one.
uint64_t RecordRoom(CPDArchive& ar, int64_t nEnd)
{
    // The result is the smaller of two limits: with nEnd at 100, the position at 96 and 1000 bytes
    // left in the archive, the room is 4.
    const uint64_t nArchive = ar.Remaining();
    if (nEnd < 0)
        return nArchive;
    // The difference stays signed so that a position already past nEnd gives 0 room instead of
    // wrapping to a huge unsigned value.
    const int64_t nLeft = nEnd - ar.Tell();
    return nLeft <= 0 ? 0 : std::min<uint64_t>(nArchive, static_cast<uint64_t>(nLeft));
}

// A buffer of n entries of nWidth bytes read from the archive; null (and
// false) when the record does not hold them or memory runs out. n == 0
// gives null and true.
bool ReadBuffer(CPDArchive& ar, int64_t nEnd, uint32_t n, uint32_t nWidth, unsigned char*& pOut, DWORD& nSize)
{
    // The outputs are cleared before any test, so on each failing path the caller sees null and 0
    // and has nothing to free.
    pOut = nullptr;
    nSize = 0;
    if (n == 0)
        return true;
    // The product is taken in 64 bits, since a 32-bit one could wrap and let a large count pass
    // the room test below.
    const uint64_t nBytes = static_cast<uint64_t>(n) * nWidth;
    if (nBytes > RecordRoom(ar, nEnd))
        return false;
    // This only reserves memory. The archive position does not move here, and the caller reads the
    // values in itself. On success the caller owns the buffer.
    pOut = static_cast<unsigned char*>(PDAllocMem(static_cast<DWORD>(nBytes)));
    if (!pOut)
        return false;
    nSize = static_cast<DWORD>(nBytes);
    return true;
}

// n points of two signed 16-bit coordinates into a buffer of PDPoint16.
bool ReadPoints(CPDArchive& ar, int64_t nEnd, uint32_t n, unsigned char*& pOut, DWORD& nSize)
{
    // A point takes 4 bytes in the record, so 10 points need 40 bytes of room. With n at 0 this
    // succeeds with a null buffer and the loop below does not run.
    if (!ReadBuffer(ar, nEnd, n, 4, pOut, nSize))
        return false;
    PDPoint16* p = reinterpret_cast<PDPoint16*>(pOut);
    for (uint32_t i = 0; i < n; ++i)
        ar >> p[i].x >> p[i].y;
    return true;
}

// Writes no count of its own. Callers put the count out first, so they must limit it by the buffer
// size in the same way as here, or the count and the points that follow would disagree.
void WritePoints(CPDArchive& ar, const unsigned char* pData, DWORD nSize, uint32_t n)
{
    const PDPoint16* p = reinterpret_cast<const PDPoint16*>(pData);
    n = std::min<uint32_t>(n, nSize / 4);
    for (uint32_t i = 0; i < n; ++i)
        ar << p[i].x << p[i].y;
}

// Takes ownership of pNew and frees the buffer held before. Handing in the buffer already held
// only updates its size, because freeing it would leave the shape with a dangling pointer. A null
// pNew forces the size to 0 whatever nNew says.
void ReplaceBuffer(unsigned char*& pHeld, DWORD& nHeld, unsigned char* pNew, DWORD nNew)
{
    if (pHeld != pNew)
        PDFreeMem(pHeld);
    pHeld = pNew;
    nHeld = pNew ? nNew : 0;
}

// A missing document counts as the classic format, which makes a freeform use its 16-bit point
// list.
bool IsNewSourceFormat(CPDDocument* pDoc)
{
    return pDoc && pDoc->GetOriginalDocVersion() > kLastClassicSourceVersion;
}

}  // namespace

// ---------------------------------------------------------------- general

uint32_t CPDShapeGeneral::s_dwGeneralShapeObjectIndex = 0;

CPDShapeGeneral::CPDShapeGeneral()
{
    SetShapeType(PD_SHAPE_GENERAL);
}

// The shape owns its drawing tables, so they go with it.
CPDShapeGeneral::~CPDShapeGeneral()
{
    ClearAllDrawingObjectTables();
}

// The 2 bytes match the 16-bit table count that WriteKindPart puts in front of the tables. This
// sum has to change together with that method.
DWORD CPDShapeGeneral::GetSerializeSize()
{
    DWORD n = 44 + 2;
    for (CPDObjectTable* pTable : m_aDrawingObjectTables)
        n += pTable->GetSerializeSize();
    return n;
}

CPDObjectTable* CPDShapeGeneral::GetDrawingObjectTableAt(uint16_t i) const
{
    return i < m_aDrawingObjectTables.size() ? m_aDrawingObjectTables[i] : nullptr;
}

// Ownership passes to the shape only when this returns true; on false the caller still has to
// delete the table. DrawingObjectTableNum is left alone, because ReadKindPart has already read it
// from the record and NewDrawingObjectTable raises it itself.
bool CPDShapeGeneral::AddDrawingObjectTable(CPDObjectTable* pTable)
{
    if (!pTable)
        return false;
    // A failed growth of the vector becomes a false result, so the exception does not cross into
    // callers that test return values.
    try {
        m_aDrawingObjectTables.push_back(pTable);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

CPDObjectTable* CPDShapeGeneral::NewDrawingObjectTable()
{
    CPDObjectTable* pTable = new (std::nothrow) CPDObjectTable;
    if (!pTable)
        return nullptr;
    // The table gets its document and object set before it joins the vector, so it is set up by
    // the time AddDrawingObject can use it.
    pTable->SetDocument(m_pPDDocument);
    pTable->SetObjectSet(2);
    if (!AddDrawingObjectTable(pTable)) {
        delete pTable;
        return nullptr;
    }
    // Counted only once the vector holds the table, so a failed creation leaves the number as it
    // was.
    ++m_struPDShapeGeneral.DrawingObjectTableNum;
    return pTable;
}

// The vector is emptied after the deletes so that no stale pointer is left for the destructor or a
// later read to delete again.
void CPDShapeGeneral::ClearAllDrawingObjectTables()
{
    for (CPDObjectTable* pTable : m_aDrawingObjectTables)
        delete pTable;
    m_aDrawingObjectTables.clear();
}

// Needs at least one table, since the table bits come from the number of tables less one.
// AddDrawingObject sees to that before it calls. With two tables and the counter at 5, the id is
// (1 << 18) | 6, which is 262150. The counter is static, so all general shapes draw from the same
// sequence.
DWORD CPDShapeGeneral::GetDrawingObjectID()
{
    // The counter stays inside the index bits, so an id never reaches the
    // table bits of another table.
    s_dwGeneralShapeObjectIndex = (s_dwGeneralShapeObjectIndex + 1) & kIndexMask;
    const DWORD nTables = static_cast<DWORD>(m_aDrawingObjectTables.size());
    return ((nTables - 1) << kTableShift) | s_dwGeneralShapeObjectIndex;
}

// Appends the object to the last table, opening a new one when needed, and gives it an id that
// leads back to that table. Each failing path returns 0.
DWORD CPDShapeGeneral::AddDrawingObject(CPDIDObject* pObject)
{
    if (!pObject)
        return 0;
    // Only the last table is a candidate. Room left in earlier tables is not used again, which
    // fits the id, whose table bits always name the last table.
    CPDObjectTable* pTable = m_aDrawingObjectTables.empty() ? nullptr : m_aDrawingObjectTables.back();
    // The sum is 64-bit so that two large sizes cannot wrap below the limit. A table at 32000
    // takes an object of 768 bytes, reaching exactly 32768, but one of 800 opens a new table. An
    // object above the limit on its own is still accepted, in a fresh table.
    if (!pTable ||
        static_cast<uint64_t>(pTable->GetObjectTableSize()) + pObject->GetSerializeSize() > kDrawingTableLimit)
        pTable = NewDrawingObjectTable();
    if (!pTable)
        return 0;
    // The id must be made after the table is settled, because a new table changes the table bits,
    // and before AddObject, so that the object already carries it when it goes in.
    const DWORD nID = GetDrawingObjectID();
    pObject->SetObjectID(nID);
    if (!pTable->AddObject(pObject))
        return 0;
    // The number and size are kept up by hand here. The size is what the limit test above reads on
    // the next call.
    pTable->SetObjectNumber(pTable->GetObjectNumber() + 1);
    pTable->SetObjectTableSize(pTable->GetObjectTableSize() + pObject->GetSerializeSize());
    return nID;
}

// The high bits of the id choose the table and the whole id is then compared item by item: 262150
// >> 18 is 1, so the second table is searched. An unknown table or id gives null. The object
// returned still belongs to its table item.
CPDIDObject* CPDShapeGeneral::GetDrawingObjectByID(DWORD dwID)
{
    const DWORD nTable = dwID >> kTableShift;
    if (nTable >= m_aDrawingObjectTables.size())
        return nullptr;
    CPDObjectTable* pTable = m_aDrawingObjectTables[nTable];
    for (int i = 0; i < pTable->GetItemCount(); ++i) {
        tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
        if (pItem && pItem->dwObjectID == dwID)
            return pItem->pObject;
    }
    return nullptr;
}

// Returns true whether or not the id was found, so the result does not tell if anything was
// removed. A table that becomes empty stays in the vector, because removing it would shift the
// later tables away from the index held in their objects' ids.
bool CPDShapeGeneral::DeleteDrawingObjectByID(DWORD dwID)
{
    const DWORD nTable = dwID >> kTableShift;
    if (nTable >= m_aDrawingObjectTables.size())
        return true;
    CPDObjectTable* pTable = m_aDrawingObjectTables[nTable];
    for (int i = 0; i < pTable->GetItemCount(); ++i) {
        tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
        if (pItem && pItem->dwObjectID == dwID) {
            // The object goes first, since it is reached through the item, and then the item and
            // its slot. The search stops here because RemoveAt changes the list being walked.
            delete pItem->pObject;
            delete pItem;
            pTable->RemoveAt(i);
            break;
        }
    }
    return true;
}

bool CPDShapeGeneral::ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd)
{
    // Tables from an earlier read are dropped first, so reading again replaces them instead of
    // adding to them.
    ClearAllDrawingObjectTables();
    if (RecordRoom(ar, nEnd) < 2)
        return false;
    ar >> m_struPDShapeGeneral.DrawingObjectTableNum;
    for (uint16_t i = 0; i < m_struPDShapeGeneral.DrawingObjectTableNum; ++i) {
        // An exhausted record ends the loop at once, so a count far above the tables present does
        // not go on creating empty ones.
        if (RecordRoom(ar, nEnd) == 0)
            return false;
        CPDObjectTable* pTable = new (std::nothrow) CPDObjectTable;
        if (!pTable)
            return false;
        // The document is set before the table is read, so it is already there while the table
        // loads its objects.
        pTable->SetDocument(m_pPDDocument);
        // The table is added only if its own read succeeded. Either failure leaves it outside the
        // vector, so it is deleted here. Tables read before it stay with the shape and are freed
        // by the next clear.
        if (!pTable->SerializeFromArchive(ar, nullptr, bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT) ||
            !AddDrawingObjectTable(pTable)) {
            delete pTable;
            return false;
        }
    }
    return true;
}

void CPDShapeGeneral::WriteKindPart(CPDArchive& ar, bool bEarly)
{
    // The count written is that of the tables that follow it.
    ar << static_cast<uint16_t>(m_aDrawingObjectTables.size());
    for (CPDObjectTable* pTable : m_aDrawingObjectTables) {
        // A table without a document borrows the shape's before it is written; one that has its
        // own keeps it.
        if (!pTable->GetDocument())
            pTable->SetDocument(m_pPDDocument);
        pTable->SerializeToArchive(ar, bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT);
    }
}

void CPDShapeGeneral::Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    // This comes ahead of the visibility test, so it also runs for a shape that is then not drawn.
    if (!m_bIsPropertiesSaved)
        SaveProperties();
    // A hidden shape is still drawn while its group is animating, but a false GetVisibility stops
    // the drawing in either case.
    if ((m_bIsHidden && !(m_pShapeGroup && m_pShapeGroup->IsAnimating())) || !GetVisibility(nullptr))
        return;
    const PDSize size = GetShapeSize();
    int32_t x = ShapePosition.x;
    int32_t y = ShapePosition.y;
    // The original position is scaled to the current size before it is taken off. With an original
    // width of 200, a current width of 100, an original x of 40 and a drawing x of 30, the factor
    // is 0.5 and x becomes 30 - 20 = 10. An original size of 0 gives a factor of 0 and so no shift
    // on that axis.
    if (m_struPDShape.Flag & PD_SHAPE_FLAG_ORG_OFFSET) {
        const double fx = m_struOrgSize.width ? static_cast<double>(size.width) / m_struOrgSize.width : 0.0;
        const double fy = m_struOrgSize.height ? static_cast<double>(size.height) / m_struOrgSize.height : 0.0;
        x = static_cast<int32_t>(x - m_struOrgPosition.x * fx);
        y = static_cast<int32_t>(y - m_struOrgPosition.y * fy);
    }
    // The context may be missing. The view changes below are then skipped, but the scale factors
    // are still worked out for the table drawer.
    CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    const int32_t nViewX = pContext ? pContext->m_nViewX : 0;
    const int32_t nViewY = pContext ? pContext->m_nViewY : 0;
    const float fZoomX = pContext ? pContext->m_viewzoomXFactor : 1.0f;
    const float fZoomY = pContext ? pContext->m_viewzoomYFactor : 1.0f;
    // The conversion runs before the context's view origin and zoom are changed, so it is done
    // under the caller's settings. A position of 0, 0 leaves the view origin as it is.
    if (pContext && (x != 0 || y != 0)) {
        POINT pt = {x, y};
        SIGNEDLPtoDP(*pGC, &pt, 1);
        pContext->m_nViewX = pt.x;
        pContext->m_nViewY = pt.y;
    }
    double xFactor = 1.0;
    double yFactor = 1.0;
    // Both factors stay at 1.0 unless all four sizes are nonzero, which also rules out a division
    // by zero. The context's zoom is overwritten with the factors, not multiplied by them.
    if (size.width && m_struOrgSize.width && size.height && m_struOrgSize.height) {
        xFactor = static_cast<double>(size.width) / m_struOrgSize.width;
        yFactor = static_cast<double>(size.height) / m_struOrgSize.height;
        if (pContext) {
            pContext->m_viewzoomXFactor = static_cast<float>(xFactor);
            pContext->m_viewzoomYFactor = static_cast<float>(yFactor);
        }
    }
    // The drawer is looked up from the page and the context. If there is none, no table is drawn,
    // and the context is still restored below.
    if (PDTablesDrawFn pfn = PDTablesDrawerOf(pPage, pGC))
        pfn(pGC, pPage, m_aDrawingObjectTables.data(), m_aDrawingObjectTables.size(), xFactor, yFactor);
    // Puts back the view origin and zoom saved above, or the next thing drawn on this context
    // would inherit this shape's offset and scale. A return added between the change and this
    // point would have to restore them too.
    if (pContext) {
        pContext->m_nViewX = nViewX;
        pContext->m_nViewY = nViewY;
        pContext->m_viewzoomXFactor = fZoomX;
        pContext->m_viewzoomYFactor = fZoomY;
    }
}

// ---------------------------------------------------------------- autoshapes

namespace {

// The live state of an autoshape is the shape alone, whatever the group's
// parts to draw; the original state draws as the document does.
template <typename Shape>
void RenderAutoShapeForXP(Shape& shape, PDGraphicContext* pGC, PDPoint pos, bool bLive, CPDWbPage* pPage)
{
    // The live path goes round Draw and therefore round PartsToDraw, so the hidden flag and the
    // visibility are not looked at here.
    if (bLive)
        shape.DrawShape(pGC, pos, pPage);
    else
        shape.Draw(pGC, pos, pPage);
}

}  // namespace

// Returns a bit set: 1 for the shape itself and 2 for its text box. Without a group the result is
// 0 and nothing is drawn. An m_nAnimatedDrawing of 2 overrides both the visibility test and the
// hidden flag. With a draw flag of 3 and frame parts of 2, the result is 2 and only the text box
// is drawn.
uint8_t CPDShape::PartsToDraw()
{
    if (!m_pShapeGroup || (m_nAnimatedDrawing != 2 && !GetVisibility(nullptr)))
        return 0;
    // What the step shows, of the parts the frame being drawn takes.
    uint8_t nParts = static_cast<uint8_t>(m_pShapeGroup->GetDrawFlag() & m_pShapeGroup->GetDrawParts());
    // Hiding clears only the shape's bit, so 3 becomes 2 and the text box of a hidden shape can
    // still be drawn.
    if (m_bIsHidden && !m_pShapeGroup->IsAnimating() && m_nAnimatedDrawing != 2)
        nParts &= static_cast<uint8_t>(~1);
    return nParts;
}

// A shape without a text box draws nothing here.
void CPDShape::DrawOwnTextBox(PDGraphicContext* pGC, CPDWbPage* pPage)
{
    if (CPDTextBox* pTextBox = GetCPDTextBox(pPage))
        pTextBox->Draw(static_cast<void*>(pGC), pPage);
}

CPDShapeAutoShape::CPDShapeAutoShape()
{
    SetShapeType(PD_SHAPE_AUTOSHAPE);
}

CPDShapeAutoShape::~CPDShapeAutoShape()
{
    PDFreeMem(m_pAdjustmentsData);
}

// Takes over the buffer, which must come from PDAllocMem because PDFreeMem releases it.
// AdjustmentsNum is not touched, so the writer and the drawing both take the smaller of that
// number and what the buffer holds.
void CPDShapeAutoShape::SetExtraData(unsigned char* pAdjustmentsData, DWORD dwAdjustmentsDataSize)
{
    ReplaceBuffer(m_pAdjustmentsData, m_dwAdjustmentsDataSize, pAdjustmentsData, dwAdjustmentsDataSize);
}

bool CPDShapeAutoShape::ReadKindPart(CPDArchive& ar, bool, int64_t nEnd)
{
    if (RecordRoom(ar, nEnd) < 2)
        return false;
    ar >> m_struPDShapeAutoShape.AutoShapeType >> m_struPDShapeAutoShape.AdjustmentsNum;
    unsigned char* p = nullptr;
    DWORD n = 0;
    // On failure the old adjustments stay in place although the number has already been
    // overwritten; the limits in WriteKindPart and DrawShape keep the two from running apart.
    if (!ReadBuffer(ar, nEnd, m_struPDShapeAutoShape.AdjustmentsNum, 4, p, n))
        return false;
    int32_t* pValues = reinterpret_cast<int32_t*>(p);
    for (uint32_t i = 0; i < m_struPDShapeAutoShape.AdjustmentsNum; ++i)
        ar >> pValues[i];
    // A count of 0 arrives here as a null buffer, which frees the old adjustments, so none survive
    // from an earlier read.
    SetExtraData(p, n);
    return true;
}

void CPDShapeAutoShape::WriteKindPart(CPDArchive& ar, bool)
{
    // A buffer of 12 bytes holds 3 values, so with AdjustmentsNum at 8 the count written is 3.
    const uint32_t nValues = m_dwAdjustmentsDataSize / 4;
    // The count written is that of the values that follow it.
    const uint8_t nCount = static_cast<uint8_t>(std::min<uint32_t>(nValues, m_struPDShapeAutoShape.AdjustmentsNum));
    ar << m_struPDShapeAutoShape.AutoShapeType << nCount;
    const int32_t* pValues = reinterpret_cast<const int32_t*>(m_pAdjustmentsData);
    for (uint32_t i = 0; i < nCount; ++i)
        ar << pValues[i];
}

void CPDShapeAutoShape::Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    const uint8_t nParts = PartsToDraw();
    // The shape is drawn before its text box so that the text lies on top.
    if (nParts & 1)
        DrawShape(pGC, ShapePosition, pPage);
    if (nParts & 2)
        DrawTextBox(pGC, pPage);
}

void CPDShapeAutoShape::RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject*, bool bLive, CPDWbPage* pPage)
{
    RenderAutoShapeForXP(*this, pGC, pos, bLive, pPage);
}

void CPDShapeAutoShape::DrawShape(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    const PDPoint c = DrawingCentre(ShapePosition);
    // The renderer takes a pointer to the original size, so it gets a copy and cannot change the
    // member through it.
    PDSize oSize = m_struOrgSize;
    // The stored 32-bit values are widened into the renderer's longs.
    const unsigned char nAdjust =
        static_cast<unsigned char>(std::min<DWORD>(m_struPDShapeAutoShape.AdjustmentsNum, m_dwAdjustmentsDataSize / 4));
    // 255 is the largest value nAdjust can hold, so the loop cannot run past the array.
    long adjust[255];
    for (unsigned i = 0; m_pAdjustmentsData && i < nAdjust; ++i) {
        int32_t v;
        // Copied byte by byte because the buffer is typed as unsigned char. Where a long is 8
        // bytes, as on 64-bit Linux, the 4-byte values could not be passed on as they lie.
        std::memcpy(&v, m_pAdjustmentsData + 4 * i, 4);
        adjust[i] = v;
    }
    IPDPPT::RenderPDShapeAutoShape(pGC, m_struPDShapeAutoShape.AutoShapeType, nAdjust,
                                   m_pAdjustmentsData ? adjust : nullptr,
                                   static_cast<uint16_t>(m_struPDShape.Rotation), c, ShapePosition,
                                   m_struPDShape.ShapeSize, (m_struPDShape.Flag & PD_SHAPE_FLAG_HFLIP) ? 1 : 0,
                                   (m_struPDShape.Flag & PD_SHAPE_FLAG_VFLIP) ? 1 : 0, GetCPDFillFormat(pPage),
                                   GetCPDStrokeLineFormat(pPage), GetCPDShadowFormat(pPage), GetCPDThreeDFormat(pPage),
                                   PDModelDoc(m_pPDDocument), pPage, GetCPDTextBox(pPage), &oSize);
}

void CPDShapeAutoShape::DrawTextBox(PDGraphicContext* pGC, CPDWbPage* pPage)
{
    DrawOwnTextBox(pGC, pPage);
}

CPDShapeAutoBoxedShape::CPDShapeAutoBoxedShape()
{
    SetShapeType(PD_SHAPE_AUTOSHAPE);
}

// This kind stores just its one-byte type, with no adjustments behind it.
bool CPDShapeAutoBoxedShape::ReadKindPart(CPDArchive& ar, bool, int64_t nEnd)
{
    if (RecordRoom(ar, nEnd) < 1)
        return false;
    ar >> m_struPDShapeAutoBoxedShape.AutoShapeType;
    return true;
}

void CPDShapeAutoBoxedShape::WriteKindPart(CPDArchive& ar, bool)
{
    ar << m_struPDShapeAutoBoxedShape.AutoShapeType;
}

void CPDShapeAutoBoxedShape::Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    const uint8_t nParts = PartsToDraw();
    if (nParts & 1)
        DrawShape(pGC, ShapePosition, pPage);
    if (nParts & 2)
        DrawTextBox(pGC, pPage);
}

void CPDShapeAutoBoxedShape::RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject*, bool bLive, CPDWbPage* pPage)
{
    RenderAutoShapeForXP(*this, pGC, pos, bLive, pPage);
}

void CPDShapeAutoBoxedShape::DrawShape(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    const PDPoint c = DrawingCentre(ShapePosition);
    // Same renderer call as for an autoshape, but with no adjustments and a null original size, as
    // this kind hands on neither.
    IPDPPT::RenderPDShapeAutoShape(pGC, m_struPDShapeAutoBoxedShape.AutoShapeType, 0, nullptr,
                                   static_cast<uint16_t>(m_struPDShape.Rotation), c, ShapePosition,
                                   m_struPDShape.ShapeSize, (m_struPDShape.Flag & PD_SHAPE_FLAG_HFLIP) ? 1 : 0,
                                   (m_struPDShape.Flag & PD_SHAPE_FLAG_VFLIP) ? 1 : 0, GetCPDFillFormat(pPage),
                                   GetCPDStrokeLineFormat(pPage), GetCPDShadowFormat(pPage), GetCPDThreeDFormat(pPage),
                                   PDModelDoc(m_pPDDocument), pPage, GetCPDTextBox(pPage), nullptr);
}

void CPDShapeAutoBoxedShape::DrawTextBox(PDGraphicContext* pGC, CPDWbPage* pPage)
{
    DrawOwnTextBox(pGC, pPage);
}

// ---------------------------------------------------------------- polyline

CPDShapeAutoPolyline::CPDShapeAutoPolyline()
{
    SetShapeType(PD_SHAPE_AUTOSHAPE);
}

CPDShapeAutoPolyline::~CPDShapeAutoPolyline()
{
    PDFreeMem(m_pPointData);
}

// Takes ownership of the points and frees the old ones. PointNum has to be set separately.
void CPDShapeAutoPolyline::SetExtraData(unsigned char* pPointData, DWORD dwPointDataSize)
{
    ReplaceBuffer(m_pPointData, m_dwPointDataSize, pPointData, dwPointDataSize);
}

// The count is limited by both PointNum and the buffer, so with PointNum at 10 and 24 bytes held
// it is 6. Without a buffer it is 0 and the result is null. The points remain the shape's, and
// pCount must not be null.
PDPoint16* CPDShapeAutoPolyline::GetPoints(uint32_t* pCount)
{
    *pCount = m_pPointData ? std::min<uint32_t>(m_struPDShapeAutoPolyline.PointNum, m_dwPointDataSize / 4) : 0;
    return reinterpret_cast<PDPoint16*>(m_pPointData);
}

bool CPDShapeAutoPolyline::ReadKindPart(CPDArchive& ar, bool, int64_t nEnd)
{
    // 3 bytes cover the one-byte type and the 16-bit point count.
    if (RecordRoom(ar, nEnd) < 3)
        return false;
    ar >> m_struPDShapeAutoPolyline.AutoShapeType >> m_struPDShapeAutoPolyline.PointNum;
    unsigned char* p = nullptr;
    DWORD n = 0;
    if (!ReadPoints(ar, nEnd, m_struPDShapeAutoPolyline.PointNum, p, n))
        return false;
    SetExtraData(p, n);
    return true;
}

void CPDShapeAutoPolyline::WriteKindPart(CPDArchive& ar, bool)
{
    // Limited before it is written, so the count in the record equals the number of points
    // WritePoints then puts out.
    const uint16_t n = static_cast<uint16_t>(
        std::min<uint32_t>(m_struPDShapeAutoPolyline.PointNum, m_dwPointDataSize / 4));
    ar << m_struPDShapeAutoPolyline.AutoShapeType << n;
    WritePoints(ar, m_pPointData, m_dwPointDataSize, n);
}

void CPDShapeAutoPolyline::Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage*)
{
    Render(pGC, ShapePosition, nullptr);
}

void CPDShapeAutoPolyline::RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive,
                                       CPDWbPage*)
{
    // The matrix lives on this stack frame and is valid only during the Render call. The original
    // state passes null instead, just as Draw does.
    tagDMatrix matrix = {};
    if (bLive)
        matrix = DMatrixGet(pAnimObject);
    Render(pGC, pos, bLive ? &matrix : nullptr);
}

void CPDShapeAutoPolyline::Render(PDGraphicContext* pGC, PDPoint ShapePosition, void* pMatrix)
{
    if (SkipDrawing())
        return;
    const PDPoint c = DrawingCentre(ShapePosition);
    // No fill is handed over for a polyline, and its formats are fetched without a page, unlike
    // those of a freeform.
    IPDPPT::RenderPDShapeAutoPolyline(
        pGC, static_cast<uint16_t>(std::min<uint32_t>(m_struPDShapeAutoPolyline.PointNum, m_dwPointDataSize / 4)),
        reinterpret_cast<PDPoint16*>(m_pPointData), static_cast<uint16_t>(m_struPDShape.Rotation), c, ShapePosition,
        m_struPDShape.ShapeSize, (m_struPDShape.Flag & PD_SHAPE_FLAG_HFLIP) ? 1 : 0,
        (m_struPDShape.Flag & PD_SHAPE_FLAG_VFLIP) ? 1 : 0, GetCPDStrokeLineFormat(nullptr),
        GetCPDShadowFormat(nullptr), GetCPDThreeDFormat(nullptr), PDModelDoc(m_pPDDocument), pMatrix);
}

// ---------------------------------------------------------------- freeform

CPDShapeAutoFreeform::CPDShapeAutoFreeform()
{
    SetShapeType(PD_SHAPE_AUTOSHAPE);
}

CPDShapeAutoFreeform::~CPDShapeAutoFreeform()
{
    PDFreeMem(m_pPointData);
    PDFreeMem(m_pSegmentTypeData);
    FreeExtended();
}

// Pointers, sizes and count are reset together, so GetPoints and the writer see an empty list
// afterwards and a second call has nothing left to free.
void CPDShapeAutoFreeform::FreeExtended()
{
    PDFreeMem(m_pPointDataEx);
    PDFreeMem(m_pSegmentTypeDataEx);
    m_pPointDataEx = nullptr;
    m_pSegmentTypeDataEx = nullptr;
    m_dwPointDataSizeEx = 0;
    m_dwSegmentTypeDataSizeEx = 0;
    m_nExPonitNum = 0;
}

void CPDShapeAutoFreeform::SetExtraData(unsigned char* pPointData, DWORD dwPointDataSize,
                                        unsigned char* pSegmentTypeData, DWORD dwSegmentTypeDataSize)
{
    ReplaceBuffer(m_pPointData, m_dwPointDataSize, pPointData, dwPointDataSize);
    ReplaceBuffer(m_pSegmentTypeData, m_dwSegmentTypeDataSize, pSegmentTypeData, dwSegmentTypeDataSize);
}

// Takes ownership of both buffers in every case. If either is null the other is freed and the
// shape ends up with no extended list, the old one being gone already. nPoints must match the
// buffers, since the sizes are derived from it: 10 points mean 40 bytes of coordinates and 10 of
// types.
void CPDShapeAutoFreeform::SetExtraDataEx(uint32_t nPoints, unsigned char* pPointData, unsigned char* pSegmentTypeData)
{
    FreeExtended();
    if (!pPointData || !pSegmentTypeData) {
        PDFreeMem(pPointData);
        PDFreeMem(pSegmentTypeData);
        return;
    }
    m_nExPonitNum = nPoints;
    m_pPointDataEx = pPointData;
    m_dwPointDataSizeEx = nPoints * 4;
    m_pSegmentTypeDataEx = pSegmentTypeData;
    m_dwSegmentTypeDataSizeEx = nPoints;
}

bool CPDShapeAutoFreeform::UsesExtendedList()
{
    return IsNewSourceFormat(PDModelDoc(m_pPDDocument));
}

// The source format alone decides which list is returned. A document of the newer format without
// an extended list gives null here, with no fallback to the classic points.
const unsigned char* CPDShapeAutoFreeform::GetPointData()
{
    return UsesExtendedList() ? m_pPointDataEx : m_pPointData;
}

DWORD CPDShapeAutoFreeform::GetPointDataSize()
{
    return UsesExtendedList() ? m_dwPointDataSizeEx : m_dwPointDataSize;
}

// Here the caller picks the list, whatever the document's version. The count is limited to what
// the chosen buffer holds and is 0 when there is none.
PDPoint16* CPDShapeAutoFreeform::GetPoints(bool bExtended, uint32_t* pCount)
{
    if (bExtended) {
        *pCount = m_pPointDataEx ? std::min<uint32_t>(m_nExPonitNum, m_dwPointDataSizeEx / 4) : 0;
        return reinterpret_cast<PDPoint16*>(m_pPointDataEx);
    }
    *pCount = m_pPointData ? std::min<uint32_t>(m_struPDShapeAutoFreeform.PointNum, m_dwPointDataSize / 4) : 0;
    return reinterpret_cast<PDPoint16*>(m_pPointData);
}

bool CPDShapeAutoFreeform::ReadKindPart(CPDArchive& ar, bool bEarly, int64_t nEnd)
{
    if (RecordRoom(ar, nEnd) < 3)
        return false;
    tagPDShapeAutoFreeform& rec = m_struPDShapeAutoFreeform;
    ar >> rec.AutoShapeType >> rec.PointNum;
    unsigned char* pPoints = nullptr;
    DWORD nPoints = 0;
    if (!ReadPoints(ar, nEnd, rec.PointNum, pPoints, nPoints))
        return false;
    unsigned char* pTypes = nullptr;
    DWORD nTypes = 0;
    // The points are not yet the shape's at this stage, so they are freed here when the types do
    // not fit in the record.
    if (!ReadBuffer(ar, nEnd, rec.PointNum, 1, pTypes, nTypes)) {
        PDFreeMem(pPoints);
        return false;
    }
    if (nTypes)
        ar.Read(pTypes, nTypes);
    // Both buffers are handed over together, after both have been read, so a failure above leaves
    // the old pair untouched.
    SetExtraData(pPoints, nPoints, pTypes, nTypes);
    // The old extended list goes before the early returns below; otherwise a record without one
    // would leave the previous list attached to the new points.
    FreeExtended();
    // Early records end after the types. In a current record, fewer than 4 bytes left means that
    // there is no extended list, which is not an error.
    if (bEarly || RecordRoom(ar, nEnd) < 4)
        return true;
    uint32_t nEx = 0;
    ar >> nEx;
    if (nEx == 0)
        return true;
    // The extended list must fit in the rest of the record: 5 bytes a point.
    if (static_cast<uint64_t>(nEx) * 5 > RecordRoom(ar, nEnd))
        return false;
    unsigned char* pExPoints = static_cast<unsigned char*>(PDAllocMem(nEx * 4));
    unsigned char* pExTypes = static_cast<unsigned char*>(PDAllocMem(nEx));
    // Running out of memory here costs only the extended list: the classic points are kept and the
    // read still counts as successful.
    if (!pExPoints || !pExTypes) {
        PDFreeMem(pExPoints);
        PDFreeMem(pExTypes);
        return true;
    }
    PDPoint16* p = reinterpret_cast<PDPoint16*>(pExPoints);
    // In the extended list each point is followed directly by its type, while the classic list
    // stores all its points first and then all its types.
    for (uint32_t i = 0; i < nEx; ++i)
        ar >> p[i].x >> p[i].y >> pExTypes[i];
    SetExtraDataEx(nEx, pExPoints, pExTypes);
    return true;
}

void CPDShapeAutoFreeform::WriteKindPart(CPDArchive& ar, bool bEarly)
{
    const tagPDShapeAutoFreeform& rec = m_struPDShapeAutoFreeform;
    // Points and types are written as far as both buffers hold them.
    const uint16_t n = static_cast<uint16_t>(
        std::min<uint32_t>({rec.PointNum, m_dwPointDataSize / 4, m_dwSegmentTypeDataSize}));
    ar << rec.AutoShapeType << n;
    WritePoints(ar, m_pPointData, m_dwPointDataSize, n);
    if (n)
        ar.Write(m_pSegmentTypeData, n);
    // The early layout has no extended count, matching the early return in ReadKindPart.
    if (bEarly)
        return;
    // If either buffer is missing a count of 0 is written, which ReadKindPart takes as no extended
    // list.
    const bool bEx = m_pPointDataEx && m_pSegmentTypeDataEx;
    const uint32_t nEx = bEx ? m_nExPonitNum : 0;
    ar << nEx;
    const PDPoint16* p = reinterpret_cast<const PDPoint16*>(m_pPointDataEx);
    for (uint32_t i = 0; i < nEx; ++i)
        ar << p[i].x << p[i].y << m_pSegmentTypeDataEx[i];
}

void CPDShapeAutoFreeform::Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    if (SkipDrawing())
        return;
    const PDSize size = m_struPDShape.ShapeSize;
    tagDMatrix matrix = {};
    void* pMatrix = nullptr;
    PDPoint c;
    // Custom drawing maps the original box onto the current one through a matrix. With a drawing x
    // of 100 and a width of 50 the new centre is 125; with an original x of 60 and width of 80 the
    // old centre is 100. So xo is 25 and xs is 50 / 80 = 0.625.
    if (m_bIsCustomDraw) {
        const int32_t xc = ShapePosition.x + size.width / 2;
        const int32_t yc = ShapePosition.y + size.height / 2;
        matrix.xc = static_cast<int16_t>(xc);
        matrix.yc = static_cast<int16_t>(yc);
        const PDPoint pos = GetShapePosition();
        matrix.xo = xc - (pos.x + m_struOrgSize.width / 2);
        matrix.yo = yc - (pos.y + m_struOrgSize.height / 2);
        // A zero original size gives a scale of 1.0 in place of a division by zero.
        matrix.xs = m_struOrgSize.width ? static_cast<double>(size.width) / m_struOrgSize.width : 1.0;
        matrix.ys = m_struOrgSize.height ? static_cast<double>(size.height) / m_struOrgSize.height : 1.0;
        matrix.rt = 0;
        pMatrix = &matrix;
        c = m_struCentroid;
        // The flag holds for one drawing only. The next Draw takes the ordinary branch unless the
        // flag has been set again.
        m_bIsCustomDraw = 0;
    } else {
        c = DrawingCentre(ShapePosition, true);
    }
    Render(pGC, ShapePosition, c, pPage, pMatrix);
}

void CPDShapeAutoFreeform::RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject* pAnimObject, bool bLive,
                                       CPDWbPage* pPage)
{
    if (SkipDrawing())
        return;
    tagDMatrix matrix = {};
    if (bLive)
        matrix = DMatrixGet(pAnimObject);
    Render(pGC, pos, DrawingCentre(pos, true), pPage, bLive ? &matrix : nullptr);
}

// Does not test SkipDrawing itself; Draw and RenderForXP both do so before they call, and a new
// caller must too.
void CPDShapeAutoFreeform::Render(PDGraphicContext* pGC, PDPoint ShapePosition, PDPoint c, CPDWbPage* pPage,
                                  void* pMatrix)
{
    const PDSize size = m_struPDShape.ShapeSize;
    CPDFillFormat* pFill = GetCPDFillFormat(pPage);
    CPDStrokeLineFormat* pLine = GetCPDStrokeLineFormat(pPage);
    CPDShadowFormat* pShadow = GetCPDShadowFormat(pPage);
    CPDThreeDFormat* p3D = GetCPDThreeDFormat(pPage);
    const bool bEx = UsesExtendedList();
    // The renderer is given a 16-bit count, so an extended list is cut at 65535 points. Without
    // that limit the cast would turn 70000 into 4464.
    const uint16_t n = bEx ? static_cast<uint16_t>(std::min<uint32_t>(m_nExPonitNum, 0xFFFF))
                           : static_cast<uint16_t>(std::min<uint32_t>(
                                 {m_struPDShapeAutoFreeform.PointNum, m_dwPointDataSize / 4, m_dwSegmentTypeDataSize}));
    // The points and types must come from the same list as the count, so all three follow bEx. The
    // last argument is 0 for type 202 and 1 for other types.
    IPDPPT::RenderPDShapeAutoFreeform(
        pGC, n, reinterpret_cast<PDPoint16*>(bEx ? m_pPointDataEx : m_pPointData),
        bEx ? m_pSegmentTypeDataEx : m_pSegmentTypeData, static_cast<uint16_t>(m_struPDShape.Rotation), c,
        ShapePosition, size, (m_struPDShape.Flag & PD_SHAPE_FLAG_HFLIP) ? 1 : 0,
        (m_struPDShape.Flag & PD_SHAPE_FLAG_VFLIP) ? 1 : 0, pFill, pLine, pShadow, p3D, PDModelDoc(m_pPDDocument), pPage, pMatrix,
        m_struPDShapeAutoFreeform.AutoShapeType == 202 ? 0 : 1);
}

// ---------------------------------------------------------------- picture

CPDShapePicture::CPDShapePicture()
{
    SetShapeType(PD_SHAPE_PICTURE);
}

bool CPDShapePicture::ReadKindPart(CPDArchive& ar, bool, int64_t nEnd)
{
    // 22 bytes cover all the fields read below, so one test is enough for the whole part.
    if (RecordRoom(ar, nEnd) < 22)
        return false;
    tagPDShapePicture& r = m_struPDShapePicture;
    ar >> r.TransparencyColor.red >> r.TransparencyColor.green >> r.TransparencyColor.blue >> r.PictureWidth >>
        r.PicturepHeight >> r.CropLeft >> r.CropTop >> r.CropRight >> r.CropBottom >> r.ColorType >> r.Brightless >>
        r.Contrast >> r.Bitmap;
    return true;
}

void CPDShapePicture::WriteKindPart(CPDArchive& ar, bool)
{
    const tagPDShapePicture& r = m_struPDShapePicture;
    // The order must stay the same as in ReadKindPart, since nothing in the record marks the
    // single fields.
    ar << r.TransparencyColor.red << r.TransparencyColor.green << r.TransparencyColor.blue << r.PictureWidth
       << r.PicturepHeight << r.CropLeft << r.CropTop << r.CropRight << r.CropBottom << r.ColorType << r.Brightless
       << r.Contrast << r.Bitmap;
}

void CPDShapePicture::RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject*, bool, CPDWbPage* pPage)
{
    if (SkipDrawing())
        return;
    const PDSize& size = m_struPDShape.ShapeSize;
    // The centre is that of the plain box, not the one from DrawingCentre that Draw uses. The
    // halves are whole numbers: an x of 10 and a width of 41 give 30.
    PDPoint c = {pos.x + size.width / 2, pos.y + size.height / 2};
    IPDPPT::RenderPDShapePicture(pGC, this, pos, size, GetCPDFillFormat(pPage), GetCPDStrokeLineFormat(pPage),
                                 GetCPDShadowFormat(pPage), PDModelDoc(m_pPDDocument), pPage,
                                 m_pParagraph ? 0.0f : 1.0f, m_struPDShape.Rotation, &c,
                                 (m_struPDShape.Flag & PD_SHAPE_FLAG_HFLIP) ? 1 : 0,
                                 (m_struPDShape.Flag & PD_SHAPE_FLAG_VFLIP) ? 1 : 0);
}

void CPDShapePicture::Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    if (SkipDrawing())
        return;
    PDPoint c = DrawingCentre(ShapePosition);
    CPDFillFormat* pFill = GetCPDFillFormat(pPage);
    CPDStrokeLineFormat* pLine = GetCPDStrokeLineFormat(pPage);
    CPDShadowFormat* pShadow = GetCPDShadowFormat(pPage);
    // In a dimmed group the picture itself is not drawn. A plain autoshape of type 1 takes its
    // place with the picture's fill, line and shadow, but without rotation or flips.
    if (m_pShapeGroup && m_pShapeGroup->IsDimed()) {
        IPDPPT::RenderPDShapeAutoShape(pGC, 1, 0, nullptr, 0, c, ShapePosition, m_struPDShape.ShapeSize, 0, 0, pFill,
                                       pLine, pShadow, nullptr, PDModelDoc(m_pPDDocument), pPage, GetCPDTextBox(nullptr), nullptr);
        return;
    }
    IPDPPT::RenderPDShapePicture(pGC, this, ShapePosition, m_struPDShape.ShapeSize, pFill, pLine, pShadow,
                                 PDModelDoc(m_pPDDocument), pPage, 0.0f, m_struPDShape.Rotation, &c,
                                 (m_struPDShape.Flag & PD_SHAPE_FLAG_HFLIP) ? 1 : 0,
                                 (m_struPDShape.Flag & PD_SHAPE_FLAG_VFLIP) ? 1 : 0);
}

// ---------------------------------------------------------------- media

CPDShapeMedia::CPDShapeMedia()
{
    SetShapeType(PD_SHAPE_MEDIA);
}

bool CPDShapeMedia::ReadKindPart(CPDArchive& ar, bool, int64_t nEnd)
{
    if (RecordRoom(ar, nEnd) < 1)
        return false;
    ar >> m_struPDShapeMedia.MediaType;
    // Only types 1 and 2 have a 4-byte Media value behind them. For other types the member keeps
    // its earlier value and the record ends after the type.
    if (m_struPDShapeMedia.MediaType == 1 || m_struPDShapeMedia.MediaType == 2) {
        if (RecordRoom(ar, nEnd) < 4)
            return false;
        ar >> m_struPDShapeMedia.Media;
    }
    return true;
}

void CPDShapeMedia::WriteKindPart(CPDArchive& ar, bool)
{
    ar << m_struPDShapeMedia.MediaType;
    // This test must match the one in ReadKindPart, or the reader would expect a value that was
    // not written, or miss one that was.
    if (m_struPDShapeMedia.MediaType == 1 || m_struPDShapeMedia.MediaType == 2)
        ar << m_struPDShapeMedia.Media;
}

void CPDShapeMedia::RenderForXP(PDGraphicContext* pGC, PDPoint pos, PDAnimObject*, bool, CPDWbPage* pPage)
{
    if (SkipDrawing())
        return;
    // The formats are loaded, not handed over.
    GetCPDFillFormat(nullptr);
    GetCPDStrokeLineFormat(nullptr);
    GetCPDShadowFormat(nullptr);
    IPDPPT::RenderPDShapeMedia(pGC, this, pos, m_struPDShape.ShapeSize, nullptr, nullptr, nullptr,
                               PDModelDoc(m_pPDDocument), pPage);
}

void CPDShapeMedia::Draw(PDGraphicContext* pGC, PDPoint ShapePosition, CPDWbPage* pPage)
{
    if (SkipDrawing())
        return;
    // Unlike RenderForXP, this passes the formats on. They are fetched without a page, and pPage
    // goes only to the renderer.
    IPDPPT::RenderPDShapeMedia(pGC, this, ShapePosition, m_struPDShape.ShapeSize, GetCPDFillFormat(nullptr),
                               GetCPDStrokeLineFormat(nullptr), GetCPDShadowFormat(nullptr), PDModelDoc(m_pPDDocument), pPage);
}
