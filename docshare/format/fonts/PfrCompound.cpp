#include "docshare/format/fonts/PfrCompound.h"

#include <cstring>

namespace {

const uint8_t kSeparator[5] = {'$', 'P', 'F', 'R', '$'};

}  // namespace

// ---- one resource's extract record ----
//
// glyph part size (3), flags (1; bit 0: strikes), with strikes a count byte
// of 1 and the bitmap size table item, the physical font format byte, the
// record count (2), the records, with strikes the bitmap character tables,
// then the glyph part: bitmap glyph bytes, then glyph program strings, every
// offset counted from its first byte.

int CPfr::ExtractContent(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten)
{
    nWritten = 0;
    CPhysicalSubExtraItemType1* pBct = m_PhysicalFont.GetBctIndexTable();
    const bool bStrikes = pBct || (m_PfrHeader.m_PfrHeaderStruc.m_BitmapFlags & 1);

    // Lay out the glyph part first: the records and tables take their
    // offsets from it.
    CEnhanceBuf glyphs(1024, 0x40000);
    ResetSharedGlyphWrittenFlag();
    int rc = AdjustGlyphOffset(glyphs, pArray);
    ResetSharedGlyphWrittenFlag();
    if (rc)
        return rc;
    if (glyphs.GetCount() > 0xFFFFFF)
        return PFR_ERR_OUTSIDE;

    const uint32_t nStart = oOut.GetCount();
    uint32_t n = 0;
    if (!oOut.Append3Bytes(0))
        return PFR_ERR_OUTSIDE;
    // Strikes without their size table are refused once the size field is
    // down, as any later failure leaves the bytes written so far.
    if (bStrikes && !pBct)
        return PFR_ERR_NO_RESOURCE;
    if (!oOut.AppendByte(bStrikes ? 1 : 0))
        return PFR_ERR_OUTSIDE;
    if (bStrikes) {
        if (!oOut.AppendByte(1))
            return PFR_ERR_OUTSIDE;
        rc = pBct->WriteSubExtraItem(oOut, pArray, n);
        if (rc)
            return rc;
    }
    const uint8_t nFormat = m_PhysicalFont.DynamicFormat(pArray);
    const uint32_t nCountAt = oOut.GetCount() + 1;
    if (!oOut.AppendByte(nFormat) || !oOut.AppendWord(0))
        return PFR_ERR_OUTSIDE;
    uint16_t nRecords = 0;
    rc = m_PhysicalFont.WriteCharSet(oOut, pArray, nFormat, nRecords, n);
    if (rc)
        return rc;
    oOut.SetWord(nCountAt, nRecords);
    if (bStrikes) {
        rc = pBct->WriteBmpCharTable(oOut, pArray, n);
        if (rc)
            return rc;
    }
    if (!oOut.AppendDataFromBuffer(glyphs.GetBuffer(), glyphs.GetCount()))
        return PFR_ERR_OUTSIDE;
    oOut.Set3Bytes(nStart, glyphs.GetCount());
    nWritten = oOut.GetCount() - nStart;
    return 0;
}

int CPfr::MergeExtractData(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    PfrCursor c{p, p + nAvail};
    uint32_t nGlyphPart = 0, nFlags = 0, v = 0;
    if (!PfrTake(c, 3, nGlyphPart) || !PfrTake(c, 1, nFlags))
        return PFR_ERR_OUTSIDE;
    // The strikes are read to find the glyph part and then dropped: an
    // extract record adds outline characters only.
    std::unique_ptr<CPhysicalSubExtraItemType1> pStrikes;
    if (nFlags & 1) {
        if (!PfrTake(c, 1, v))
            return PFR_ERR_OUTSIDE;
        if (v > 1)
            return PFR_ERR_EXTRA_ITEM;
        if (v == 1) {
            if (!c.Has(2) || c.p[1] != 1)
                return PFR_ERR_EXTRA_ITEM;
            pStrikes = std::make_unique<CPhysicalSubExtraItemType1>();
            uint32_t n = 0;
            int rc = pStrikes->ReadSubExtraItem(c.p, c.Left(), n);
            if (rc)
                return rc;
            c.p += n;
        }
    }
    uint32_t nFormat = 0, nCount = 0, n = 0;
    if (!PfrTake(c, 1, nFormat) || !PfrTake(c, 2, nCount))
        return PFR_ERR_OUTSIDE;
    CPfrCharList incoming;
    int rc = m_PhysicalFont.ReadCharSet(c, static_cast<uint16_t>(nCount), incoming, static_cast<uint8_t>(nFormat), n);
    if (rc)
        return rc;
    if (pStrikes) {
        rc = pStrikes->ReadBmpCharTable(c.p, c.Left(), n);
        if (rc)
            return rc;
        if (n > c.Left())
            return PFR_ERR_OUTSIDE;
        c.p += n;
    }
    if (!c.Has(nGlyphPart))
        return PFR_ERR_OUTSIDE;
    const uint8_t* pGlyphPart = c.p;
    if (pStrikes) {
        rc = pStrikes->ReadBmpGlyphData(pGlyphPart, nGlyphPart, n);
        if (rc)
            return rc;
    }
    // The glyphs of the new codes are read before any record joins the
    // font, so a damaged record leaves the character list as it was.
    for (auto& rec : incoming) {
        if (m_PhysicalFont.DoesThisCharExists(rec->m_charCode))
            continue;
        rc = rec->ReadCharGlyphString(pGlyphPart, nGlyphPart, n);
        if (rc)
            return rc;
    }
    CPfrCharList notTaken;
    m_PhysicalFont.MergeCharList(incoming, notTaken);
    notTaken.clear();
    nRead = static_cast<uint32_t>(pGlyphPart - p) + nGlyphPart;
    return 0;
}

void CPfr::BuildSkelectonCharArray(CPfrCharArray& oArray) const
{
    oArray.RemoveAll();
    if (!m_PhysicalFont.m_charList.empty())
        oArray.Add(m_PhysicalFont.m_charList.front()->m_charCode);
}

// ---- the block of resources ----

CCompoundPfr::~CCompoundPfr() = default;

int CCompoundPfr::SeekToHeader(const uint8_t*& p, uint32_t& nSize)
{
    if (nSize < 11)
        return PFR_ERR_SHORT_BLOCK;
    // Each start is tested on its own window of ten bytes, the first that holds a header wins.
    CPfr scan;
    for (uint32_t nAt = 0; nAt <= nSize - 10; ++nAt) {
        if (scan.FindHeader(p + nAt, 10) == 0) {
            p += nAt;
            nSize -= nAt;
            return 0;
        }
    }
    return PFR_ERR_NO_RESOURCE;
}

int CCompoundPfr::Read(const uint8_t* p, uint32_t nSize)
{
    if (nSize <= 9)
        return PFR_ERR_NO_RESOURCE;
    int rc = SeekToHeader(p, nSize);
    if (rc)
        return rc;
    for (;;) {
        if (m_nPfrCount == 0xFFFF)
            return PFR_ERR_OUTSIDE;
        auto pfr = std::make_unique<CPfr>();
        uint32_t n = 0;
        rc = pfr->ReadContent(p, nSize, n);
        if (rc)
            return rc;
        // The stated size must lie inside the block and move forward.
        if (n == 0 || n > nSize)
            return PFR_ERR_OUTSIDE;
        m_PfrList.push_back(std::move(pfr));
        ++m_nPfrCount;
        p += n;
        nSize -= n;
        if (SeekToHeader(p, nSize) != 0)
            return 0;
    }
}

int CCompoundPfr::Write(CEnhanceBuf& oOut, const CPfrCharArray* pArray, int, uint32_t& nWritten)
{
    nWritten = 0;
    for (auto& pfr : m_PfrList) {
        const uint32_t nBefore = oOut.GetCount();
        uint32_t n = 0;
        int rc = pfr->WriteContent(oOut, pArray, n);
        if (rc)
            return rc;
        nWritten += oOut.GetCount() - nBefore;
    }
    return 0;
}

int CCompoundPfr::ExtractChars(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten)
{
    nWritten = 0;
    for (auto& pfr : m_PfrList) {
        uint32_t n = 0;
        int rc = pfr->ExtractContent(oOut, pArray, n);
        if (rc)
            return rc;
        if (!oOut.AppendDataFromBuffer(kSeparator, sizeof(kSeparator)))
            return PFR_ERR_OUTSIDE;
        nWritten += n + sizeof(kSeparator);
    }
    return 0;
}

int CCompoundPfr::MergeExtractData(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    for (auto& pfr : m_PfrList) {
        uint32_t n = 0;
        int rc = pfr->MergeExtractData(p, nAvail, n);
        if (rc)
            return rc;
        nRead += n;
        p += n;
        nAvail -= n;
        if (nAvail < sizeof(kSeparator) || std::memcmp(p, kSeparator, sizeof(kSeparator)) != 0)
            return PFR_ERR_SEPARATOR;
        p += sizeof(kSeparator);
        nAvail -= sizeof(kSeparator);
    }
    return 0;
}
