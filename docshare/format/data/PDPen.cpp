/*
 * Stores, reads, writes and compares a pen with its line caps, dash and compound, plus the ids of
 * a brush and a transform. The parts nest: a line cap holds custom caps, and these hold an arrow
 * or a path cap. Flag and style bytes are written before the parts they announce, so a reader
 * knows from the bytes just read what follows. Parts are owned and exchanged through
 * PDReplacePart, while brush and transform are looked up by id on first use and the pointers kept.
 */
#include "docshare/format/data/PDPen.h"

#include <cstring>
#include <new>

namespace {

// A new part of T read from the archive, or null when none can be made.
template <typename T>
T* ReadNew(CPDArchive& ar, CPDDoc& oDoc)
{
    // The result of the part's own read is dropped, so the part is kept even if that read reported
    // failure. Null comes only from a failed allocation.
    T* p = new (std::nothrow) T;
    if (p)
        p->SerializeFromArchive(ar, oDoc);
    return p;
}

// The part, or an empty one in its place, written.
template <typename T>
void WriteOrEmpty(T* p, CPDArchive& ar, CPDDoc& oDoc)
{
    // The reader goes by the flag or style alone and expects the part to be there. Leaving it out
    // would shift everything behind it, so a part with the default values of T is written.
    T empty;
    (p ? p : &empty)->SerializeToArchive(ar, oDoc);
}

// What a held part adds to an estimate; nothing for one not held.
template <typename T>
DWORD EstimateHeld(T* p)
{
    return p ? p->GetSerializeSize() : 0;
}

template <typename T>
bool SamePart(T* a, T* b)
{
    // Two missing parts are equal and a single missing one is not; Compare runs only when both are
    // held.
    return !a == !b && (!a || a->Compare(b));
}

} // namespace

// --- Caps -------------------------------------------------------------------

bool CPDArrowCap::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    // Nothing marks the fields in the stream, so the reader must take them in this same order.
    ar << m_bFillState;
    CPDInt32::Write(ar, m_nWidth);
    CPDInt32::Write(ar, m_nHeight);
    CPDInt32::Write(ar, m_nMiddleInset);
    return true;
}

bool CPDArrowCap::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    ar >> m_bFillState;
    m_nWidth = CPDInt32::Read(ar);
    m_nHeight = CPDInt32::Read(ar);
    m_nMiddleInset = CPDInt32::Read(ar);
    return true;
}

void CPDPathCap::SetFillOrStrokePath(CPDGraphicsPath* pPath, bool bIsFillPath)
{
    // Null changes neither the path nor the fill choice; Cleanup is what drops a path. The choice
    // is not written with this cap.
    if (!pPath)
        return;
    PDReplacePart(m_pPath, pPath);
    m_bIsFillPath = bIsFillPath;
}

void CPDPathCap::Cleanup()
{
    PDReplacePart<CPDGraphicsPath>(m_pPath, nullptr);
}

DWORD CPDPathCap::GetSerializeSize()
{
    return 1 + CPDInt32::Estimate(m_nInset) + EstimateHeld(m_pPath);
}

bool CPDPathCap::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    ar << m_bBaseCap;
    CPDInt32::Write(ar, m_nInset);
    WriteOrEmpty(m_pPath, ar, oDoc);
    return true;
}

bool CPDPathCap::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    // The old path has to go first, because m_pPath is assigned directly below and would otherwise
    // leak. The other readers here call Cleanup for the same reason.
    Cleanup();
    ar >> m_bBaseCap;
    m_nInset = CPDInt32::Read(ar);
    m_pPath = ReadNew<CPDGraphicsPath>(ar, oDoc);
    return true;
}

bool CPDPathCap::Compare(const CPDPathCap* p) const
{
    return p && p->m_bBaseCap == m_bBaseCap && SamePart(m_pPath, p->m_pPath);
}

void CPDCustomLineCap::SetArrowCap(CPDArrowCap* p)
{
    // The flag is not touched, so the arrow is written only while IsTherePathCap is false.
    PDReplacePart(m_pArrow, p);
}

void CPDCustomLineCap::SetPathCap(CPDPathCap* p)
{
    PDReplacePart(m_pPathCap, p);
    if (!p)
        return;
    // Bit 1 makes the path cap the part that is written, and bit 2 marks a path that is not a fill
    // path. IsFillPath is asked just this once, so the path cap needs its path and fill choice
    // before it is handed over.
    m_bFlag |= 1;
    if (!p->IsFillPath())
        m_bFlag |= 2;
}

void CPDCustomLineCap::Cleanup()
{
    PDReplacePart<CPDArrowCap>(m_pArrow, nullptr);
    PDReplacePart<CPDPathCap>(m_pPathCap, nullptr);
}

DWORD CPDCustomLineCap::GetSerializeSize()
{
    // The 8 goes with the five fields written ahead of the part. Only the part that the writer
    // would choose is counted, even if both are held.
    return 8 + (IsTherePathCap() ? EstimateHeld(m_pPathCap) : EstimateHeld(m_pArrow));
}

bool CPDCustomLineCap::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    ar << m_bFlag << m_bJoin << m_bStartCap << m_bEndCap << m_fWidthScale;
    if (IsTherePathCap())
        WriteOrEmpty(m_pPathCap, ar, oDoc);
    else
        WriteOrEmpty(m_pArrow, ar, oDoc);
    return true;
}

bool CPDCustomLineCap::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    ar >> m_bFlag >> m_bJoin >> m_bStartCap >> m_bEndCap >> m_fWidthScale;
    // The flag read just above decides which kind of cap follows.
    if (IsTherePathCap()) {
        m_pPathCap = ReadNew<CPDPathCap>(ar, oDoc);
    } else {
        m_pArrow = ReadNew<CPDArrowCap>(ar, oDoc);
    }
    return true;
}

bool CPDCustomLineCap::Compare(const CPDCustomLineCap* p) const
{
    if (!p || p->m_bFlag != m_bFlag)
        return false;
    // With equal flags both sides write the same kind of cap, so only that part is compared.
    return IsTherePathCap() ? SamePart(m_pPathCap, p->m_pPathCap) : SamePart(m_pArrow, p->m_pArrow);
}

void CPDLineCap::SetStartCustomCap(CPDCustomLineCap* p)
{
    // Null drops the cap but leaves the style. If the style still asks for a custom cap, the
    // writer puts out an empty one.
    PDReplacePart(m_pStart, p);
    if (p)
        m_bStart = PD_CAP_CUSTOM;
}

void CPDLineCap::SetEndCustomCap(CPDCustomLineCap* p)
{
    PDReplacePart(m_pEnd, p);
    if (p)
        m_bEnd = PD_CAP_CUSTOM;
}

void CPDLineCap::Cleanup()
{
    PDReplacePart<CPDCustomLineCap>(m_pStart, nullptr);
    PDReplacePart<CPDCustomLineCap>(m_pEnd, nullptr);
}

DWORD CPDLineCap::GetSerializeSize()
{
    return 2 + EstimateHeld(m_pStart) + EstimateHeld(m_pEnd);
}

bool CPDLineCap::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    // Both style bytes precede both caps, and the start cap precedes the end cap. With only the
    // end custom, a single cap follows the two bytes.
    ar << m_bStart << m_bEnd;
    if (IsThereStartCustomCap())
        WriteOrEmpty(m_pStart, ar, oDoc);
    if (IsThereEndCustomCap())
        WriteOrEmpty(m_pEnd, ar, oDoc);
    return true;
}

bool CPDLineCap::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    ar >> m_bStart >> m_bEnd;
    if (IsThereStartCustomCap())
        m_pStart = ReadNew<CPDCustomLineCap>(ar, oDoc);
    if (IsThereEndCustomCap())
        m_pEnd = ReadNew<CPDCustomLineCap>(ar, oDoc);
    return true;
}

bool CPDLineCap::Compare(const CPDLineCap* p) const
{
    if (!p || p->m_bStart != m_bStart)
        return false;
    if (IsThereStartCustomCap() && !SamePart(m_pStart, p->m_pStart))
        return false;
    return !IsThereEndCustomCap() || SamePart(m_pEnd, p->m_pEnd);
}

// --- Dashes and compounds -----------------------------------------------------

void CPDFloatList::Cleanup()
{
    PDFreeMem(m_pValues);
    m_pValues = nullptr;
    m_nCount = 0;
}

bool CPDFloatList::SetValues(uint32_t nCount, const float* p)
{
    // The held values are released first, so p must not point into this list.
    Cleanup();
    if (nCount == 0 || !p)
        return true;
    // Keeps the block below 2 GiB: 536870911 values take 2147483644 bytes and pass, one more is
    // refused. The 32-bit product in the allocation therefore cannot wrap. After a refusal the
    // list is empty.
    if (static_cast<uint64_t>(nCount) * 4 >= 0x80000000ull)
        return false;
    m_pValues = static_cast<float*>(PDAllocMem(nCount * 4));
    if (!m_pValues)
        return false;
    std::memcpy(m_pValues, p, static_cast<size_t>(nCount) * 4);
    m_nCount = nCount;
    return true;
}

DWORD CPDFloatList::GetSerializeSize()
{
    const uint32_t n = m_pValues ? m_nCount : 0;
    // Taken in 64 bits, as four bytes a value can pass 32 bits, and capped on return.
    const uint64_t nSize = CPDUInt32::Estimate(n) + 4ull * n;
    return nSize > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(nSize);
}

bool CPDFloatList::SerializeToArchive(CPDArchive& ar, CPDDoc&)
{
    const uint32_t n = m_pValues ? m_nCount : 0;
    CPDUInt32::Write(ar, n);
    for (uint32_t i = 0; i < n; ++i)
        ar << m_pValues[i];
    return true;
}

bool CPDFloatList::SerializeFromArchive(CPDArchive& ar, CPDDoc&)
{
    Cleanup();
    // The product in the test below is formed in 64 bits: a count of 0x40000000 times 4 would be 0
    // in 32 bits and pass.
    const uint32_t n = CPDUInt32::Read(ar);
    // Four bytes a value: a count the body cannot hold reads empty.
    if (n == 0 || static_cast<uint64_t>(n) * 4 > ar.Remaining())
        return true;
    m_pValues = static_cast<float*>(PDAllocMem(n * 4));
    if (!m_pValues)
        return true;
    m_nCount = n;
    for (uint32_t i = 0; i < n; ++i)
        ar >> m_pValues[i];
    return true;
}

bool CPDFloatList::Compare(const CPDFloatList* p) const
{
    if (!p || p->m_nCount != m_nCount || !m_pValues != !p->m_pValues)
        return false;
    // Values are compared as floats, so 0.0 equals -0.0, and a list holding a NaN differs even
    // from itself.
    for (uint32_t i = 0; m_pValues && i < m_nCount; ++i)
        if (m_pValues[i] != p->m_pValues[i])
            return false;
    return true;
}

void CPDDash::SetCustomDash(CPDCustomDash* p)
{
    // A given dash also switches the style to custom, without which it would be held but not
    // written. Null leaves the style alone.
    PDReplacePart(m_pCustom, p);
    if (p)
        SetDashStyle(PD_DASH_CUSTOM);
}

void CPDDash::Cleanup()
{
    PDReplacePart<CPDCustomDash>(m_pCustom, nullptr);
}

DWORD CPDDash::GetSerializeSize()
{
    // A custom dash counts only while the style asks for it, matching the writer.
    return 1 + CPDInt32::Estimate(m_nOffset) + (IsThereCustomDash() ? EstimateHeld(m_pCustom) : 0);
}

bool CPDDash::SerializeToArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    ar << m_bStyle;
    CPDInt32::Write(ar, m_nOffset);
    if (IsThereCustomDash())
        WriteOrEmpty(m_pCustom, ar, oDoc);
    return true;
}

bool CPDDash::SerializeFromArchive(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    ar >> m_bStyle;
    m_nOffset = CPDInt32::Read(ar);
    if (IsThereCustomDash())
        m_pCustom = ReadNew<CPDCustomDash>(ar, oDoc);
    return true;
}

bool CPDDash::Compare(const CPDDash* p) const
{
    return p && p->m_bStyle == m_bStyle && SamePart(m_pCustom, p->m_pCustom);
}

// --- The pen ------------------------------------------------------------------

tagPDColorAlpha CPDPen2::GetColor() const
{
    // The red byte is lowest and alpha highest: 0xFF302010 is red 0x10, green 0x20, blue 0x30,
    // alpha 0xFF. The style is not checked, so for a pen with a brush these are the bytes of the
    // brush id.
    const DWORD v = m_dwColorOrBrush;
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

void CPDPen2::SetColor(const tagPDColorAlpha& c)
{
    m_dwColorOrBrush = c.red | (static_cast<DWORD>(c.green) << 8) | (static_cast<DWORD>(c.blue) << 16) |
                       (static_cast<DWORD>(c.alpha) << 24);
    // Colour and brush id share m_dwColorOrBrush, and the style tells which one it holds, so it
    // must change along with the value.
    m_bStyle = 0;
}

namespace {

// The held part is replaced; a new part sets its flag bit, which is never
// cleared.
template <typename T>
void SetPenPart(T*& pHeld, T* p, uint8_t& bFlag, uint8_t nBit)
{
    PDReplacePart(pHeld, p);
    if (p)
        bFlag |= nBit;
}

}  // namespace

void CPDPen2::SetLineCap(CPDLineCap* p)
{
    SetPenPart(m_pLineCap, p, m_bFlag, PD_PEN_LINECAP);
}

void CPDPen2::SetLineDash(CPDDash* p)
{
    SetPenPart(m_pDash, p, m_bFlag, PD_PEN_DASH);
}

void CPDPen2::SetLineCompound(CPDCompound* p)
{
    SetPenPart(m_pCompound, p, m_bFlag, PD_PEN_COMPOUND);
}

CPDBrush2* CPDPen2::GetBrush(IPDPageContext* pPage)
{
    // A brush found once is kept; a failed lookup is not remembered and is tried again on the next
    // call. The cast is unchecked, so the lookup must yield a CPDBrush2 or null.
    if (!m_pBrush && IsTherePenBrush())
        m_pBrush = static_cast<CPDBrush2*>(PDFindObject(this, pPage, m_dwColorOrBrush, 39));
    return m_pBrush;
}

CPDMatrix* CPDPen2::GetTransform(IPDPageContext* pPage)
{
    // Works as GetBrush does, with the transform flag and its own id.
    if (!m_pTransform && IsThereTransform())
        m_pTransform = static_cast<CPDMatrix*>(PDFindObject(this, pPage, m_dwTransform, 50));
    return m_pTransform;
}

void CPDPen2::Cleanup()
{
    // Only the owned parts are freed. Brush and transform were merely looked up and are not
    // deleted here, and the flag bits stay set.
    PDReplacePart<CPDLineCap>(m_pLineCap, nullptr);
    PDReplacePart<CPDDash>(m_pDash, nullptr);
    PDReplacePart<CPDCompound>(m_pCompound, nullptr);
}

uint8_t CPDPen2::FlagToWrite() const
{
    // A bit can outlive its part, after a setter was given null or an allocation failed in a read.
    // Such bits are dropped in the copy, so the written flag announces only parts that follow. The
    // transform bit passes unchanged, as its id is a plain field.
    uint8_t b = m_bFlag;
    if (!m_pLineCap)
        b &= static_cast<uint8_t>(~PD_PEN_LINECAP);
    if (!m_pDash)
        b &= static_cast<uint8_t>(~PD_PEN_DASH);
    if (!m_pCompound)
        b &= static_cast<uint8_t>(~PD_PEN_COMPOUND);
    return b;
}

DWORD CPDPen2::GetSerializeSize()
{
    // Working from FlagToWrite means that each part used below is held, so the pointers need no
    // test. After the 12, the terms go in the order of WriteBody.
    const uint8_t b = FlagToWrite();
    uint64_t n = 12 + 4 + CPDInt32::Estimate(m_nWidth) + 4 + 4;
    if (b & PD_PEN_LINECAP)
        n += m_pLineCap->GetSerializeSize();
    if (b & PD_PEN_DASH)
        n += m_pDash->GetSerializeSize();
    if (b & PD_PEN_COMPOUND)
        n += m_pCompound->GetSerializeSize();
    if (b & PD_PEN_TRANSFORM)
        n += 4;
    return n > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<DWORD>(n);
}

bool CPDPen2::WriteBody(CPDArchive& ar, CPDDoc& oDoc)
{
    // The same reduced flag is written and steers the parts, which keeps the two in agreement. The
    // order line cap, dash, compound, transform id is the one ReadBody follows.
    const uint8_t b = FlagToWrite();
    ar << b << m_bStyle << m_bJoin << m_bAlignment;
    CPDInt32::Write(ar, m_nWidth);
    ar << m_fMeterLimit << m_dwColorOrBrush;
    if (b & PD_PEN_LINECAP)
        m_pLineCap->SerializeToArchive(ar, oDoc);
    if (b & PD_PEN_DASH)
        m_pDash->SerializeToArchive(ar, oDoc);
    if (b & PD_PEN_COMPOUND)
        m_pCompound->SerializeToArchive(ar, oDoc);
    if (b & PD_PEN_TRANSFORM)
        ar << m_dwTransform;
    return true;
}

void CPDPen2::ReadBody(CPDArchive& ar, CPDDoc& oDoc)
{
    Cleanup();
    m_bFlag = m_bStyle = m_bJoin = m_bAlignment = 0;
    ar >> m_bFlag >> m_bStyle >> m_bJoin >> m_bAlignment;
    m_nWidth = CPDInt32::Read(ar);
    ar >> m_fMeterLimit >> m_dwColorOrBrush;
    // The flag just read decides what follows. If a part cannot be allocated its bit stays set
    // with a null pointer, which FlagToWrite and Compare both allow for.
    if (m_bFlag & PD_PEN_LINECAP)
        m_pLineCap = ReadNew<CPDLineCap>(ar, oDoc);
    if (m_bFlag & PD_PEN_DASH)
        m_pDash = ReadNew<CPDDash>(ar, oDoc);
    if (m_bFlag & PD_PEN_COMPOUND)
        m_pCompound = ReadNew<CPDCompound>(ar, oDoc);
    if (m_bFlag & PD_PEN_TRANSFORM)
        ar >> m_dwTransform;
    // What the ids name is looked up again for the new contents.
    m_pBrush = nullptr;
    m_pTransform = nullptr;
}

bool CPDPen2::Compare(CPDObject* pObject)
{
    CPDPen2* p = dynamic_cast<CPDPen2*>(pObject);
    // Brush and transform are compared by id and not by contents, so no page is needed to look
    // them up.
    if (!p || p->GetObjectType() != GetObjectType() || p->m_bFlag != m_bFlag || p->m_bStyle != m_bStyle ||
        p->m_bJoin != m_bJoin || p->m_bAlignment != m_bAlignment || p->m_nWidth != m_nWidth ||
        !PDSameFloat(p->m_fMeterLimit, m_fMeterLimit) || p->m_dwColorOrBrush != m_dwColorOrBrush ||
        p->m_dwTransform != m_dwTransform)
        return false;
    // The flags are equal by now, so testing this pen's bit covers both. SamePart still handles a
    // set bit without a part on either side.
    if (IsThereLineCap() && !SamePart(m_pLineCap, p->m_pLineCap))
        return false;
    if (IsThereDash() && !SamePart(m_pDash, p->m_pDash))
        return false;
    return !IsThereCompound() || SamePart(m_pCompound, p->m_pCompound);
}
