/*
 * Converts a brush and its parts to and from an archive, estimates the written size, compares
 * brushes, and resolves bitmap and matrix ids to page objects. The brush writes a kind byte and
 * hands the archive to the one part that kind names. A gradient first works out which flag bits
 * its held parts support; that single value then drives the flag byte, the parts and the matrix
 * id, so the reader can follow the flag alone. Readers free what they hold before filling it
 * again. Estimate, write and read walk the same layout and have to change together.
 */
#include "docshare/format/data/PDBrush.h"

#include "docshare/object/PDDoc.h"

#include <cstring>
#include <new>

// The header's extern declaration, seen first, gives this array external linkage; a const at
// namespace scope would otherwise be local to this source.
const char kPDBrushWithoutPart[] = "drawing-data brush: the part of its kind is missing, the brush is not written";

// The owner may be null when a page is given, since it only serves to reach the document's current
// page. PD_NO_OBJECT gives null before any page is asked.
CPDIDObject* PDFindObject(CPDIDObject* pOwner, IPDPageContext* pPage, DWORD dwID, uint16_t nType)
{
    if (dwID == PD_NO_OBJECT)
        return nullptr;
    CPDDoc* pDoc = pOwner ? pOwner->GetPDDocument() : nullptr;
    if (!pPage && pDoc)
        pPage = pDoc->GetCurrentPageContext();
    return PDPageObjectByIDandType(pPage, dwID, nType);
}

namespace {

// A block of nCount entries of T, or null for a count that cannot be held.
template <typename T>
T* NewEntries(uint32_t nCount)
{
    // The product is formed in 64 bits so that a huge count cannot wrap to a small block. For
    // 4-byte floats 0x1FFFFFFF entries still pass, while 0x20000000 entries make exactly
    // 0x80000000 bytes and are refused.
    if (nCount == 0 || static_cast<uint64_t>(nCount) * sizeof(T) >= 0x80000000ull)
        return nullptr;
    return static_cast<T*>(PDAllocMem(static_cast<DWORD>(nCount * sizeof(T))));
}

// Replaces the array in pDest by a copy of pSrc. The old block is freed first, so pSrc must not
// point into it. A zero count or null source counts as success and leaves pDest null; only a block
// that cannot be had returns false, again with pDest null.
template <typename T>
bool CopyEntries(T*& pDest, uint32_t nCount, const T* pSrc)
{
    PDFreeMem(pDest);
    pDest = nullptr;
    if (nCount == 0 || !pSrc)
        return true;
    pDest = NewEntries<T>(nCount);
    if (!pDest)
        return false;
    std::memcpy(pDest, pSrc, static_cast<size_t>(nCount) * sizeof(T));
    return true;
}

// Two missing arrays are equal, one missing array is not. Both arrays must hold n entries, so
// callers compare their counts first.
bool SameFloats(const float* a, const float* b, uint32_t n)
{
    if (!a != !b)
        return false;
    for (uint32_t i = 0; a && i < n; ++i)
        if (!PDSameFloat(a[i], b[i]))
            return false;
    return true;
}

// Follows the rules of SameFloats, with colours compared by CPDColorA::Equal.
bool SameColors(const tagPDColorAlpha* a, const tagPDColorAlpha* b, uint32_t n)
{
    if (!a != !b)
        return false;
    for (uint32_t i = 0; a && i < n; ++i)
        if (!CPDColorA::Equal(a[i], b[i]))
            return false;
    return true;
}

// Whether nCount entries of nBytes each can stand in what the archive holds.
bool BodyHolds(CPDArchive& ar, uint32_t nCount, DWORD nBytes)
{
    // Widened before multiplying: 0x40000000 entries of 8 bytes would come to 0 in 32 bits and
    // pass for any archive.
    return static_cast<uint64_t>(nCount) * nBytes <= ar.Remaining();
}

bool SamePoint(const tagPDPoint& a, const tagPDPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

// --- Hatch and texture --------------------------------------------------------

bool CPDHatchBrush::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // One style byte and two colours of four bytes, the fixed 9 that GetSerializeSize reports.
    // Reading keeps the same order.
    ar << m_hatch.Style;
    CPDColorA::Write(ar, m_hatch.ForeColor);
    CPDColorA::Write(ar, m_hatch.BackColor);
    return true;
}

bool CPDHatchBrush::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_hatch.Style;
    CPDColorA::Read(ar, m_hatch.ForeColor);
    CPDColorA::Read(ar, m_hatch.BackColor);
    return true;
}

bool CPDHatchBrush::Compare(const CPDHatchBrush* p) const
{
    return p && p->m_hatch.Style == m_hatch.Style && CPDColorA::Equal(p->m_hatch.ForeColor, m_hatch.ForeColor) &&
           CPDColorA::Equal(p->m_hatch.BackColor, m_hatch.BackColor);
}

// PD_NO_OBJECT is ignored rather than taken as a reset: an id and flag bit set earlier stay. A
// real id also sets bit 0, without which the id would not be written.
void CPDTextureBrush::SetTransformID(DWORD id)
{
    if (id == PD_NO_OBJECT)
        return;
    m_dwTransform = id;
    m_bFlag |= 1;
}

CPDBitmap2* CPDTextureBrush::GetBitmap(IPDPageContext* pPage)
{
    // A part built without its brush has no way to a document and finds nothing. A search that
    // fails is not remembered, so the next call tries again. The static_cast relies on 43 being
    // the object type that CPDBitmap2 gives itself.
    if (!m_pBitmap && m_pBrush)
        m_pBitmap = static_cast<CPDBitmap2*>(PDFindObject(m_pBrush, pPage, m_dwBitmap, 43));
    return m_pBitmap;
}

CPDMatrix* CPDTextureBrush::GetTransform(IPDPageContext* pPage)
{
    // As for the bitmap, but the flag must announce a matrix too; 50 is the type CPDMatrix sets.
    if (!m_pTransform && m_pBrush && IsThereTransform())
        m_pTransform = static_cast<CPDMatrix*>(PDFindObject(m_pBrush, pPage, m_dwTransform, 50));
    return m_pTransform;
}

bool CPDTextureBrush::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // The flag goes first because the reader needs bit 0 to know whether a matrix id follows: 1 +
    // 1 + 4 = 6 bytes without it, 10 with it.
    ar << m_bFlag << m_bWrapMode << m_dwBitmap;
    if (IsThereTransform())
        ar << m_dwTransform;
    return true;
}

bool CPDTextureBrush::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_bFlag >> m_bWrapMode >> m_dwBitmap;
    if (IsThereTransform())
        ar >> m_dwTransform;
    return true;
}

bool CPDTextureBrush::Compare(const CPDTextureBrush* p) const
{
    // Compares ids, not the objects behind them, so no page is needed and cached pointers play no
    // part.
    return p && p->m_bFlag == m_bFlag && p->m_bWrapMode == m_bWrapMode && p->m_dwBitmap == m_dwBitmap &&
           p->m_dwTransform == m_dwTransform;
}

// --- Interpolation colours and factor blends ------------------------------

namespace {

// These overloads let one template body serve colours and floats. They have to stand before the
// CPDCountedPair bodies: a float argument brings no namespace to search, so an overload declared
// later would not be found when the template is instantiated.
void WriteEntry(CPDArchive& ar, const tagPDColorAlpha& c)
{
    CPDColorA::Write(ar, c);
}
void WriteEntry(CPDArchive& ar, float f)
{
    ar << f;
}
void ReadEntry(CPDArchive& ar, tagPDColorAlpha& c)
{
    CPDColorA::Read(ar, c);
}
void ReadEntry(CPDArchive& ar, float& f)
{
    ar >> f;
}
bool SameEntries(const tagPDColorAlpha* a, const tagPDColorAlpha* b, uint32_t n)
{
    return SameColors(a, b, n);
}
bool SameEntries(const float* a, const float* b, uint32_t n)
{
    return SameFloats(a, b, n);
}

} // namespace

// Leaves m_nCount as it is, since the copy methods depend on it; a reader that gives up sets it to
// 0 itself.
template <typename TFirst>
void CPDCountedPair<TFirst>::Cleanup()
{
    PDFreeMem(m_pFirst);
    PDFreeMem(m_pPositions);
    m_pFirst = nullptr;
    m_pPositions = nullptr;
}

// Copies as many entries as m_nCount says, so the count has to be set before either array is
// given, and both arrays set again after it changes.
template <typename TFirst>
bool CPDCountedPair<TFirst>::CopyFirst(const TFirst* p)
{
    return CopyEntries(m_pFirst, m_nCount, p);
}

template <typename TFirst>
bool CPDCountedPair<TFirst>::CopyPositions(const float* p)
{
    return CopyEntries(m_pPositions, m_nCount, p);
}

// Counts the entries only when both arrays are held, as the writer does. Each entry takes 8 bytes,
// 4 for the value and 4 for the position, so 3 entries need 24 bytes plus the compact count. The
// sum is 64-bit and capped at 0xFFFFFFFF instead of wrapping.
template <typename TFirst>
DWORD CPDCountedPair<TFirst>::GetSerializeSize()
{
    const bool bArrays = m_nCount && m_pFirst && m_pPositions;
    const uint64_t n = CPDUInt32::Estimate(bArrays ? m_nCount : 0) + (bArrays ? 8ull * m_nCount : 0);
    return n > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(n);
}

template <typename TFirst>
bool CPDCountedPair<TFirst>::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // With either array missing the count is written as 0, so the reader never expects entries
    // that were not written.
    const uint32_t n = (m_pFirst && m_pPositions) ? m_nCount : 0;
    CPDUInt32::Write(ar, n);
    // All values come first, then all positions; the pairs are not interleaved.
    for (uint32_t i = 0; i < n; ++i)
        WriteEntry(ar, m_pFirst[i]);
    for (uint32_t i = 0; i < n; ++i)
        WriteEntry(ar, m_pPositions[i]);
    return true;
}

template <typename TFirst>
bool CPDCountedPair<TFirst>::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    Cleanup();
    // The count comes from the archive and is checked against the bytes left before any memory is
    // taken for it.
    m_nCount = CPDUInt32::Read(ar);
    if (m_nCount == 0)
        return true;
    // Each array is taken and read in turn; one that cannot be taken leaves
    // the part empty and what follows unread.
    if (!BodyHolds(ar, m_nCount, 8) || !(m_pFirst = NewEntries<TFirst>(m_nCount))) {
        m_nCount = 0;
        return true;
    }
    for (uint32_t i = 0; i < m_nCount; ++i)
        ReadEntry(ar, m_pFirst[i]);
    if (!(m_pPositions = NewEntries<float>(m_nCount))) {
        // The values already read are dropped as well, so a part that reads its arrays holds both
        // or neither.
        Cleanup();
        m_nCount = 0;
        return true;
    }
    for (uint32_t i = 0; i < m_nCount; ++i)
        ReadEntry(ar, m_pPositions[i]);
    return true;
}

// The counts are compared before the arrays, since the loops index both sides up to m_nCount.
template <typename TFirst>
bool CPDCountedPair<TFirst>::SamePair(const CPDCountedPair* p) const
{
    return p && p->m_nCount == m_nCount && SameEntries(m_pFirst, p->m_pFirst, m_nCount) &&
           SameEntries(m_pPositions, p->m_pPositions, m_nCount);
}

// The member bodies live in this source only, so the instantiations needed by CPDInterpColors and
// CPDFactorsBlend are produced here, after the definitions. A pair of another value type needs its
// own line here and its own WriteEntry, ReadEntry and SameEntries overloads.
template class CPDCountedPair<tagPDColorAlpha>;
template class CPDCountedPair<float>;

// --- What both gradients share -----------------------------------------------

void CPDGradientBase::SetGammaCorrection(uint8_t bOn)
{
    if (bOn)
        m_bFlag |= PD_GRAD_GAMMA;
}

// Factors (3) become 0x06 in a linear gradient (shift 1) and 0x0C in a path gradient (shift 2).
// The path gradient's type sits one bit higher because 0x02 is its focus scales bit.
void CPDGradientBase::AddBlendType(uint8_t nType)
{
    m_bFlag = static_cast<uint8_t>(m_bFlag | (nType << m_nBlendShift));
}

void CPDGradientBase::SetInterpColors(CPDInterpColors* p)
{
    if (!p)
        return;
    PDReplacePart(m_pInterpColors, p);
    m_bFlag |= PD_GRAD_INTERP;
}

void CPDGradientBase::SetBellShapeBlend(CPDScaleColors* p)
{
    if (!p)
        return;
    PDReplacePart(m_pBell, p);
    AddBlendType(PD_BLEND_BELL);
}

void CPDGradientBase::SetTriangularShapeBlend(CPDScaleColors* p)
{
    if (!p)
        return;
    PDReplacePart(m_pTriangular, p);
    AddBlendType(PD_BLEND_TRIANGULAR);
}

void CPDGradientBase::SetFactorsBlend(CPDFactorsBlend* p)
{
    if (!p)
        return;
    PDReplacePart(m_pFactors, p);
    AddBlendType(PD_BLEND_FACTORS);
}

// PD_NO_OBJECT changes nothing, so it cannot be used to remove a matrix id set earlier.
void CPDGradientBase::SetTransformID(DWORD id)
{
    if (id == PD_NO_OBJECT)
        return;
    m_dwTransform = id;
    m_bFlag |= PD_GRAD_TRANSFORM;
}

CPDMatrix* CPDGradientBase::GetTransform(IPDPageContext* pPage)
{
    if (!m_pTransform && m_pBrush && IsThereTransform())
        m_pTransform = static_cast<CPDMatrix*>(PDFindObject(m_pBrush, pPage, m_dwTransform, 50));
    return m_pTransform;
}

// Frees the parts but leaves the flag, wrap mode and matrix id alone. Until a reader replaces the
// flag it may still announce freed parts; FlagToWrite drops those bits.
void CPDGradientBase::CleanupBlends()
{
    PDReplacePart<CPDInterpColors>(m_pInterpColors, nullptr);
    PDReplacePart<CPDScaleColors>(m_pBell, nullptr);
    PDReplacePart<CPDScaleColors>(m_pTriangular, nullptr);
    PDReplacePart<CPDFactorsBlend>(m_pFactors, nullptr);
}

// The "Existing" setters can announce a part that is not held, and writing such a bit would make
// the reader take the next bytes for that part. A linear flag of 0x03 (colours and bell) with the
// colours held but no bell goes out as 0x01. Gamma and matrix bits pass unchanged, and m_bFlag
// itself is not altered.
uint8_t CPDGradientBase::FlagToWrite() const
{
    uint8_t b = m_bFlag;
    if (!m_pInterpColors)
        b &= static_cast<uint8_t>(~PD_GRAD_INTERP);
    const uint8_t nType = GetBlendType();
    const bool bHeld = (nType == PD_BLEND_BELL && m_pBell) || (nType == PD_BLEND_TRIANGULAR && m_pTriangular) ||
                       (nType == PD_BLEND_FACTORS && m_pFactors);
    if (!bHeld)
        b &= static_cast<uint8_t>(~(3 << m_nBlendShift));
    return b;
}

// bFlag must come from FlagToWrite (or PathFlagToWrite): the parts it names are used without a
// null test.
void CPDGradientBase::WriteParts(CPDArchive& ar, CPDDoc& oDoc, uint8_t bFlag, CPDScaleColors* pScales)
{
    if (bFlag & PD_GRAD_INTERP)
        m_pInterpColors->SerializeToArchive(ar, oDoc);
    // The linear gradient passes null here because its blend type covers the same bit: a linear
    // bell blend is 1 << 1 = 0x02, which equals PD_GRAD_SCALES.
    if (pScales && (bFlag & PD_GRAD_SCALES))
        pScales->SerializeToArchive(ar, oDoc);
    switch ((bFlag >> m_nBlendShift) & 3) {
    case PD_BLEND_BELL: m_pBell->SerializeToArchive(ar, oDoc); break;
    case PD_BLEND_TRIANGULAR: m_pTriangular->SerializeToArchive(ar, oDoc); break;
    case PD_BLEND_FACTORS: m_pFactors->SerializeToArchive(ar, oDoc); break;
    default: break;
    }
}

// Adds the matrix id as well, although WriteTransform writes it separately. For a linear flag of
// 0x24, (0x24 >> 1) & 3 is 2, a triangular blend of two floats: 8 bytes, plus 4 for the id, gives
// 12.
DWORD CPDGradientBase::EstimateParts(uint8_t bFlag, CPDScaleColors* pScales)
{
    DWORD n = 0;
    if (bFlag & PD_GRAD_INTERP)
        n += m_pInterpColors->GetSerializeSize();
    if (pScales && (bFlag & PD_GRAD_SCALES))
        n += 8;
    switch ((bFlag >> m_nBlendShift) & 3) {
    case PD_BLEND_BELL:
    case PD_BLEND_TRIANGULAR: n += 8; break;
    case PD_BLEND_FACTORS: n += m_pFactors->GetSerializeSize(); break;
    default: break;
    }
    return n + ((bFlag & PD_GRAD_TRANSFORM) ? 4 : 0);
}

// Goes by m_bFlag, which must already have been read. The part pointers are overwritten without
// being freed, so the caller has to run Cleanup first.
void CPDGradientBase::ReadParts(CPDArchive& ar, CPDDoc& oDoc, CPDScaleColors** ppScales)
{
    if (m_bFlag & PD_GRAD_INTERP) {
        m_pInterpColors = new (std::nothrow) CPDInterpColors;
        if (m_pInterpColors)
            m_pInterpColors->SerializeFromArchive(ar, oDoc);
    }
    if (ppScales && (m_bFlag & PD_GRAD_SCALES)) {
        *ppScales = new (std::nothrow) CPDScaleColors;
        if (*ppScales)
            (*ppScales)->SerializeFromArchive(ar, oDoc);
    }
    switch (GetBlendType()) {
    case PD_BLEND_BELL:
        if ((m_pBell = new (std::nothrow) CPDScaleColors))
            m_pBell->SerializeFromArchive(ar, oDoc);
        break;
    case PD_BLEND_TRIANGULAR:
        if ((m_pTriangular = new (std::nothrow) CPDScaleColors))
            m_pTriangular->SerializeFromArchive(ar, oDoc);
        break;
    case PD_BLEND_FACTORS:
        if ((m_pFactors = new (std::nothrow) CPDFactorsBlend))
            m_pFactors->SerializeFromArchive(ar, oDoc);
        break;
    default: break;
    }
}

void CPDGradientBase::WriteTransform(CPDArchive& ar, uint8_t bFlag)
{
    if (bFlag & PD_GRAD_TRANSFORM)
        ar << m_dwTransform;
}

void CPDGradientBase::ReadTransform(CPDArchive& ar)
{
    if (m_bFlag & PD_GRAD_TRANSFORM)
        ar >> m_dwTransform;
}

// Compares the flag as held, not as it would be written, so two gradients with equal parts still
// differ when only one of them announces a part it lacks.
bool CPDGradientBase::SameFieldsAs(const CPDGradientBase& o) const
{
    return o.m_bFlag == m_bFlag && o.m_bWrapMode == m_bWrapMode && o.m_dwTransform == m_dwTransform;
}

bool CPDGradientBase::SameInterpColorsAs(const CPDGradientBase& o) const
{
    // Looking at this side's flag is enough, because both callers have found the flags equal
    // through SameFieldsAs first.
    if (!IsThereInterpColors())
        return true;
    return !m_pInterpColors == !o.m_pInterpColors && (!m_pInterpColors || m_pInterpColors->Compare(o.m_pInterpColors));
}

// --- Linear gradient --------------------------------------------------------

DWORD CPDLinearGradientBrush::GetSerializeSize()
{
    const uint8_t b = FlagToWrite();
    // Flag and wrap mode take 2 bytes and the two colours 8; the points vary in size with their
    // coordinates.
    return 2 + CPDPoint::Estimate(m_start.x, m_start.y) + CPDPoint::Estimate(m_end.x, m_end.y) + 8 +
           EstimateParts(b, nullptr);
}

bool CPDLinearGradientBrush::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    // Computed once and used for the flag byte, the parts and the matrix id, so that the three
    // cannot disagree.
    const uint8_t b = FlagToWrite();
    ar << b << m_bWrapMode;
    CPDPoint::Write(ar, m_start.x, m_start.y);
    CPDPoint::Write(ar, m_end.x, m_end.y);
    CPDColorA::Write(ar, m_startColor);
    CPDColorA::Write(ar, m_endColor);
    WriteParts(ar, oDoc, b, nullptr);
    WriteTransform(ar, b);
    return true;
}

bool CPDLinearGradientBrush::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    // Has to precede ReadParts, which would otherwise lose the parts still held.
    Cleanup();
    ar >> m_bFlag >> m_bWrapMode;
    CPDPoint::Read(ar, m_start.x, m_start.y);
    CPDPoint::Read(ar, m_end.x, m_end.y);
    CPDColorA::Read(ar, m_startColor);
    CPDColorA::Read(ar, m_endColor);
    ReadParts(ar, oDoc, nullptr);
    ReadTransform(ar);
    return true;
}

bool CPDLinearGradientBrush::Compare(const CPDLinearGradientBrush* p) const
{
    // Equal flags already mean equal blend types. Of the blends only the factors are compared by
    // content; bell and triangular shapes count by type alone.
    return p && SameFieldsAs(*p) && SamePoint(m_start, p->m_start) && SamePoint(m_end, p->m_end) &&
           CPDColorA::Equal(m_startColor, p->m_startColor) && CPDColorA::Equal(m_endColor, p->m_endColor) &&
           SameInterpColorsAs(*p) &&
           (GetBlendType() != PD_BLEND_FACTORS ||
            (!m_pFactors == !p->m_pFactors && (!m_pFactors || m_pFactors->Compare(p->m_pFactors))));
}

// --- Path gradient ----------------------------------------------------------

void CPDPathGradientBrush::Cleanup()
{
    // Used by the destructor and before reading. The surround count is reset along with its array,
    // so a read that brings no colours leaves a count of 0.
    CleanupBlends();
    PDFreeMem(m_pSurround);
    m_pSurround = nullptr;
    m_nSurround = 0;
    PDReplacePart<CPDGraphicsPath>(m_pPath, nullptr);
    PDReplacePart<CPDScaleColors>(m_pScales, nullptr);
}

bool CPDPathGradientBrush::SetSurroundColors(uint32_t nCount, const tagPDColorAlpha* pColors)
{
    const bool bOk = CopyEntries(m_pSurround, nCount, pColors);
    // The count follows the array actually held: 5 colours with a null pointer give a count of 0
    // and still return true, while lack of memory gives 0 and false.
    m_nSurround = m_pSurround ? nCount : 0;
    return bOk;
}

void CPDPathGradientBrush::SetPath(CPDGraphicsPath* p)
{
    // Null keeps the present path. No flag bit goes with it, since a path is written in any case.
    if (p)
        PDReplacePart(m_pPath, p);
}

void CPDPathGradientBrush::SetScaleColors(CPDScaleColors* p)
{
    if (!p)
        return;
    PDReplacePart(m_pScales, p);
    m_bFlag |= PD_GRAD_SCALES;
}

// Adds the focus scales, which the shared base does not hold, to the check that FlagToWrite makes
// for the other parts.
uint8_t CPDPathGradientBrush::PathFlagToWrite() const
{
    uint8_t b = FlagToWrite();
    if (!m_pScales)
        b &= static_cast<uint8_t>(~PD_GRAD_SCALES);
    return b;
}

DWORD CPDPathGradientBrush::GetSerializeSize()
{
    const uint8_t b = PathFlagToWrite();
    const uint32_t n = m_pSurround ? m_nSurround : 0;
    // Flag and wrap mode, centre point, 4 bytes of centre colour, then the compact count and 4
    // bytes for each surround colour. The 4ull keeps the sum in 64 bits until it is capped below.
    uint64_t nSize = 2 + CPDPoint::Estimate(m_center.x, m_center.y) + 4 + CPDUInt32::Estimate(n) + 4ull * n;
    // Stands in for a missing path, so the estimate includes the empty path that the writer puts
    // out.
    CPDGraphicsPath empty;
    nSize += (m_pPath ? m_pPath : &empty)->GetSerializeSize();
    nSize += EstimateParts(b, m_pScales);
    return nSize > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(nSize);
}

bool CPDPathGradientBrush::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    const uint8_t b = PathFlagToWrite();
    ar << b << m_bWrapMode;
    CPDPoint::Write(ar, m_center.x, m_center.y);
    CPDColorA::Write(ar, m_centerColor);
    const uint32_t n = m_pSurround ? m_nSurround : 0;
    CPDUInt32::Write(ar, n);
    for (uint32_t i = 0; i < n; ++i)
        CPDColorA::Write(ar, m_pSurround[i]);
    CPDGraphicsPath empty;
    (m_pPath ? m_pPath : &empty)->SerializeToArchive(ar, oDoc);
    WriteParts(ar, oDoc, b, m_pScales);
    WriteTransform(ar, b);
    return true;
}

bool CPDPathGradientBrush::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    ar >> m_bFlag >> m_bWrapMode;
    CPDPoint::Read(ar, m_center.x, m_center.y);
    CPDColorA::Read(ar, m_centerColor);
    const uint32_t n = CPDUInt32::Read(ar);
    // A count larger than the rest of the archive could hold, or a block that cannot be had,
    // leaves the gradient without surround colours and m_nSurround at the 0 set by Cleanup.
    if (n && BodyHolds(ar, n, 4) && (m_pSurround = NewEntries<tagPDColorAlpha>(n))) {
        m_nSurround = n;
        for (uint32_t i = 0; i < n; ++i)
            CPDColorA::Read(ar, m_pSurround[i]);
    }
    if ((m_pPath = new (std::nothrow) CPDGraphicsPath))
        m_pPath->SerializeFromArchive(ar, oDoc);
    // Passing the address, even though the pointer is null at this point, is what makes bit 0x02
    // read as focus scales here.
    ReadParts(ar, oDoc, &m_pScales);
    ReadTransform(ar);
    return true;
}

bool CPDPathGradientBrush::Compare(const CPDPathGradientBrush* p) const
{
    // The surround counts are compared before the colours, because SameColors reads m_nSurround
    // entries from both arrays.
    if (!p || !SameFieldsAs(*p) || !SamePoint(m_center, p->m_center) ||
        !CPDColorA::Equal(m_centerColor, p->m_centerColor) || m_nSurround != p->m_nSurround ||
        !SameColors(m_pSurround, p->m_pSurround, m_nSurround))
        return false;
    if (!m_pPath != !p->m_pPath || (m_pPath && !m_pPath->Compare(p->m_pPath)))
        return false;
    // Focus scales and blends are not compared.
    return SameInterpColorsAs(*p);
}

// --- The brush ----------------------------------------------------------------

void CPDBrush2::Cleanup()
{
    // All four are released whatever the kind, since setting one part does not free those of other
    // kinds.
    PDReplacePart<CPDHatchBrush>(m_pHatch, nullptr);
    PDReplacePart<CPDTextureBrush>(m_pTexture, nullptr);
    PDReplacePart<CPDPathGradientBrush>(m_pPathGradient, nullptr);
    PDReplacePart<CPDLinearGradientBrush>(m_pLinearGradient, nullptr);
}

// Null drops the part but keeps the kind; a brush left as a hatch this way is refused by WriteBody
// until it gets a new part or another kind. The three setters below work alike.
void CPDBrush2::SetHatchBrush(CPDHatchBrush* p)
{
    PDReplacePart(m_pHatch, p);
    if (p)
        m_bType = PD_BRUSH_HATCH;
}

void CPDBrush2::SetTextureBrush(CPDTextureBrush* p)
{
    PDReplacePart(m_pTexture, p);
    if (p)
        m_bType = PD_BRUSH_TEXTURE;
}

void CPDBrush2::SetPathGradientBrush(CPDPathGradientBrush* p)
{
    PDReplacePart(m_pPathGradient, p);
    if (p)
        m_bType = PD_BRUSH_PATH_GRADIENT;
}

void CPDBrush2::SetLinearGradientBrush(CPDLinearGradientBrush* p)
{
    PDReplacePart(m_pLinearGradient, p);
    if (p)
        m_bType = PD_BRUSH_LINEAR_GRADIENT;
}

// The 13 bytes are common to every kind and include the kind byte. A solid brush adds its 4-byte
// colour for 17, a hatch its 9 bytes for 22.
DWORD CPDBrush2::GetSerializeSize()
{
    switch (m_bType) {
    case PD_BRUSH_SOLID: return 17;
    case PD_BRUSH_HATCH: return 13 + (m_pHatch ? m_pHatch->GetSerializeSize() : 0);
    case PD_BRUSH_TEXTURE: return 13 + (m_pTexture ? m_pTexture->GetSerializeSize() : 0);
    case PD_BRUSH_PATH_GRADIENT: return 13 + (m_pPathGradient ? m_pPathGradient->GetSerializeSize() : 0);
    case PD_BRUSH_LINEAR_GRADIENT: return 13 + (m_pLinearGradient ? m_pLinearGradient->GetSerializeSize() : 0);
    default: return 13;
    }
}

// The check comes before the first write, so a refused brush adds nothing to the body, and the
// switch below can use the parts without testing them. A kind above 4 is not refused: its kind
// byte is written alone, and ReadBody reads it back the same way.
bool CPDBrush2::WriteBody(CPDArchive& ar, CPDDoc& oDoc)
{
    const bool bMissing = (m_bType == PD_BRUSH_HATCH && !m_pHatch) || (m_bType == PD_BRUSH_TEXTURE && !m_pTexture) ||
                          (m_bType == PD_BRUSH_PATH_GRADIENT && !m_pPathGradient) ||
                          (m_bType == PD_BRUSH_LINEAR_GRADIENT && !m_pLinearGradient);
    if (bMissing) {
        PDTraceError(kPDBrushWithoutPart);
        return false;
    }
    ar << m_bType;
    switch (m_bType) {
    case PD_BRUSH_SOLID: CPDColorA::Write(ar, m_color); break;
    case PD_BRUSH_HATCH: m_pHatch->SerializeToArchive(ar, oDoc); break;
    case PD_BRUSH_TEXTURE: m_pTexture->SerializeToArchive(ar, oDoc); break;
    case PD_BRUSH_PATH_GRADIENT: m_pPathGradient->SerializeToArchive(ar, oDoc); break;
    case PD_BRUSH_LINEAR_GRADIENT: m_pLinearGradient->SerializeToArchive(ar, oDoc); break;
    default: break;
    }
    return true;
}

void CPDBrush2::ReadBody(CPDArchive& ar, CPDDoc& oDoc)
{
    // Frees the parts of the previous kind, which may differ from the one about to be read.
    Cleanup();
    m_bType = 0;
    // Only a solid brush reads its colour; the others keep the one held.
    ar >> m_bType;
    switch (m_bType) {
    case PD_BRUSH_SOLID: CPDColorA::Read(ar, m_color); break;
    case PD_BRUSH_HATCH:
        if ((m_pHatch = new (std::nothrow) CPDHatchBrush))
            m_pHatch->SerializeFromArchive(ar, oDoc);
        break;
    case PD_BRUSH_TEXTURE:
        // Passing this brush as owner lets the part find its bitmap and matrix through the brush's
        // document later. Both gradients get it for their matrix; a hatch names no objects and
        // needs none.
        if ((m_pTexture = new (std::nothrow) CPDTextureBrush(this)))
            m_pTexture->SerializeFromArchive(ar, oDoc);
        break;
    case PD_BRUSH_PATH_GRADIENT:
        if ((m_pPathGradient = new (std::nothrow) CPDPathGradientBrush(this)))
            m_pPathGradient->SerializeFromArchive(ar, oDoc);
        break;
    case PD_BRUSH_LINEAR_GRADIENT:
        if ((m_pLinearGradient = new (std::nothrow) CPDLinearGradientBrush(this)))
            m_pLinearGradient->SerializeFromArchive(ar, oDoc);
        break;
    default: break;
    }
}

// The cast also turns away null and objects of other classes. The held colour has to match for
// every kind, not just for a solid brush, although only a solid brush writes it.
bool CPDBrush2::Compare(CPDObject* pObject)
{
    CPDBrush2* p = dynamic_cast<CPDBrush2*>(pObject);
    if (!p || p->GetObjectType() != GetObjectType() || p->m_bType != m_bType || !CPDColorA::Equal(p->m_color, m_color))
        return false;
    // Generic because the four part types share no common Compare. Two missing parts are equal,
    // and Compare runs only when both are there.
    auto same = [](auto* a, auto* b) { return !a == !b && (!a || a->Compare(b)); };
    switch (m_bType) {
    case PD_BRUSH_HATCH: return same(m_pHatch, p->m_pHatch);
    case PD_BRUSH_TEXTURE: return same(m_pTexture, p->m_pTexture);
    case PD_BRUSH_PATH_GRADIENT: return same(m_pPathGradient, p->m_pPathGradient);
    case PD_BRUSH_LINEAR_GRADIENT: return same(m_pLinearGradient, p->m_pLinearGradient);
    // A solid brush ends here, its colour having been compared above.
    default: return true;
    }
}
