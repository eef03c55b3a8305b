#include "docshare/format/fonts/PfrPhysicalFont.h"

#include <algorithm>

namespace {

// Widths of the type 1 and 2 record fields by their two-bit codes.
const int kCodeWidth[] = {0, 1, 2, 0};
const int kWidthWidth[] = {0, 1, 1, 2};
const int kSizeWidth[] = {1, 1, 1, 2};
const int kOffsetWidth[] = {0, 1, 2, 3};

// Places a record in ascending code order; false (record dropped by the
// caller) when its code is held already.
bool InsertByCode(CPfrCharList& list, std::unique_ptr<CPhysicalCharTableRecord>& rec)
{
    const uint16_t code = rec->m_charCode;
    if (list.empty() || list.back()->m_charCode < code) {
        list.push_back(std::move(rec));
        return true;
    }
    auto it = std::lower_bound(list.begin(), list.end(), code,
                               [](const std::unique_ptr<CPhysicalCharTableRecord>& r, uint16_t c) { return r->m_charCode < c; });
    if (it != list.end() && (*it)->m_charCode == code)
        return false;
    list.insert(it, std::move(rec));
    return true;
}

}  // namespace

bool CPhysicalCharTableRecord::ReadCharRecord(PfrCursor& c, uint8_t nFontFormat, uint16_t nStandardSetWidth,
                                              uint32_t& nRead)
{
    const uint8_t* p0 = c.p;
    uint32_t code = 0, width = nStandardSetWidth, ascii = 0, size = 0, offset = 0;
    if (m_nPfrType == 0) {
        m_fontFormat = nFontFormat;
        if (!PfrTake(c, (nFontFormat & PFR_PF_2BYTE_CODE) ? 2 : 1, code))
            return false;
        if ((nFontFormat & PFR_PF_SET_WIDTHS) && !PfrTake(c, 2, width))
            return false;
        if (nFontFormat & PFR_PF_ASCII) {
            if (!PfrTake(c, 1, ascii))
                return false;
        } else {
            ascii = (nFontFormat & PFR_PF_CODE_AS_ASCII) ? code : 0;
        }
        if (!PfrTake(c, (nFontFormat & PFR_PF_2BYTE_SIZE) ? 2 : 1, size) ||
            !PfrTake(c, (nFontFormat & PFR_PF_3BYTE_OFFSET) ? 3 : 2, offset))
            return false;
    } else {
        uint32_t f = 0;
        if (!PfrTake(c, 1, f))
            return false;
        m_charFormat = static_cast<uint8_t>(f);
        const int wc = (f >> 2) & 3, sc = (f >> 4) & 3;
        if (!PfrTake(c, kCodeWidth[f & 3], code) || !PfrTake(c, kWidthWidth[wc], width) || !PfrTake(c, kSizeWidth[sc], size) ||
            !PfrTake(c, kOffsetWidth[(f >> 6) & 3], offset))
            return false;
        if (wc == 2)
            width = 65536 - width;
        if (sc == 1 || sc == 2)
            size += 256u * sc;
        ascii = (nFontFormat & PFR_PF_CODE_AS_ASCII) ? code : 0;
    }
    m_charCode = static_cast<uint16_t>(code);
    m_setWidth = static_cast<uint16_t>(width);
    m_asciiCode = static_cast<uint16_t>(ascii);
    m_gpsSize = static_cast<uint16_t>(size);
    m_gpsOffset = static_cast<int32_t>(offset);
    nRead = static_cast<uint32_t>(c.p - p0);
    return true;
}

uint8_t CPhysicalCharTableRecord::DynamicCharFormat() const
{
    return static_cast<uint8_t>((m_charFormat & 0x3F) | ((m_gpsOffset > 0xFFFF ? 3 : 2) << 6));
}

int CPhysicalCharTableRecord::WriteCharRecord(CEnhanceBuf& oOut, uint8_t nFontFormat, uint32_t& nWritten)
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    const uint32_t offset = static_cast<uint32_t>(m_gpsOffset);
    if (m_gpsOffset < 0 || offset > 0xFFFFFF)
        return PFR_ERR_PHYSICAL_FONT;
    bool ok;
    if (m_nPfrType == 0) {
        ok = PfrPut(oOut, (nFontFormat & PFR_PF_2BYTE_CODE) ? 2 : 1, m_charCode) &&
             PfrPut(oOut, (nFontFormat & PFR_PF_SET_WIDTHS) ? 2 : 0, m_setWidth) &&
             PfrPut(oOut, (nFontFormat & PFR_PF_ASCII) ? 1 : 0, m_asciiCode) &&
             PfrPut(oOut, (nFontFormat & PFR_PF_2BYTE_SIZE) ? 2 : 1, m_gpsSize) &&
             PfrPut(oOut, (nFontFormat & PFR_PF_3BYTE_OFFSET) ? 3 : 2, offset);
    } else {
        uint8_t f = DynamicCharFormat();
        // A glyph string that grew out of its size code takes the 2-byte form.
        const int sc = (f >> 4) & 3;
        const bool fits = sc == 3 || (m_gpsSize >= 256u * sc && m_gpsSize < 256u * (sc + 1));
        if (!fits)
            f = static_cast<uint8_t>(f | 0x30);
        m_charFormat = f;
        const int wc = (f >> 2) & 3;
        const uint32_t width = wc == 2 ? static_cast<uint16_t>(0 - m_setWidth) : m_setWidth;
        ok = oOut.AppendByte(f) && PfrPut(oOut, kCodeWidth[f & 3], m_charCode) && PfrPut(oOut, kWidthWidth[wc], width) &&
             PfrPut(oOut, kSizeWidth[(f >> 4) & 3], m_gpsSize) && PfrPut(oOut, kOffsetWidth[(f >> 6) & 3], offset);
    }
    if (!ok)
        return PFR_ERR_PHYSICAL_FONT;
    nWritten = oOut.GetCount() - nStart;
    return 0;
}

int CPhysicalCharTableRecord::ReadCharGlyphString(const uint8_t* pSection, uint32_t nSection, uint32_t& nRead)
{
    nRead = 0;
    const uint32_t off = static_cast<uint32_t>(m_gpsOffset);
    if (m_gpsOffset < 0 || off > nSection || nSection - off < m_gpsSize || !m_pSharedCompoundGlyphList)
        return PFR_ERR_PHYSICAL_FONT;
    const uint8_t* p = pSection + off;
    if (m_gpsSize > 0 && (p[0] & 0x80)) {
        m_pCompound = std::make_unique<CCompoundGlyph>();
        m_pCompound->SetPfr(m_nPfrType);
        m_pCompound->SetPhysicalFont(m_pPhysicalFont);
        m_pCompound->SetSharedCompoundGlyphList(m_pSharedCompoundGlyphList);
        m_pCompound->m_bShortScaleFactors =
            m_nPfrType == 2 && m_pPhysicalFont && m_pPhysicalFont->GetOutlineResolution() < 256;
        m_pGlyphData = m_pCompound.get();
        m_bIsCompountGPS = 1;
        return m_pCompound->ReadGlyphProgString(p, pSection, nSection, m_gpsSize, nRead);
    }
    auto glyph = std::make_unique<CSimpleGlyph>(m_nPfrType, m_pPhysicalFont);
    glyph->SetSharedCompoundGlyphList(m_pSharedCompoundGlyphList);
    if (!glyph->ReadGlyphProgString(p, m_gpsSize))
        return PFR_ERR_PHYSICAL_FONT;
    glyph->m_nOffset = m_gpsOffset;
    m_pGlyphData = glyph.get();
    m_bIsCompountGPS = 0;
    m_pSharedCompoundGlyphList->push_back(std::move(glyph));
    nRead = m_gpsSize;
    return 0;
}

int CPhysicalCharTableRecord::WriteCharGlyphString(CEnhanceBuf& oOut, uint32_t nStart, uint32_t& nWritten)
{
    nWritten = 0;
    if (!m_pGlyphData)
        return 0;  // a record whose glyph was never read keeps its values
    if (m_bIsCompountGPS) {
        uint32_t nComp = 0, nOwn = 0;
        int rc = m_pCompound->WriteGlyphProgString(oOut, nStart, nComp, nOwn);
        if (rc)
            return rc;
        m_gpsSize = static_cast<uint16_t>(nOwn);
        m_gpsOffset = static_cast<int32_t>(oOut.GetCount() - nOwn - nStart);
        nWritten = nComp + nOwn;
        return 0;
    }
    auto* glyph = static_cast<CSimpleGlyph*>(m_pGlyphData);
    if (!glyph->m_bWritten) {
        glyph->m_nNewOffset = static_cast<int32_t>(oOut.GetCount() - nStart);
        if (!glyph->WriteGlyphProgString(oOut))
            return PFR_ERR_PHYSICAL_FONT;
        glyph->m_bWritten = 1;
        nWritten = glyph->m_GlyphData.m_nSize;
    }
    m_gpsOffset = glyph->m_nNewOffset;
    return 0;
}

bool CPhysicalFont::DoesThisCharExists(uint16_t nCode) const
{
    auto it = std::lower_bound(m_charList.begin(), m_charList.end(), nCode,
                               [](const std::unique_ptr<CPhysicalCharTableRecord>& r, uint16_t c) { return r->m_charCode < c; });
    return it != m_charList.end() && (*it)->m_charCode == nCode;
}

int CPhysicalFont::ReadPhysicalExtraItem(PfrCursor& c, uint32_t& nRead)
{
    nRead = 0;
    const uint8_t* p0 = c.p;
    m_pBctIndexTable = nullptr;
    m_pPhysicalExtraItem = std::make_unique<CExtraItem>();
    if (!c.Has(1))
        return PFR_ERR_EXTRA_ITEM;
    m_pPhysicalExtraItem->m_nExtraItems = ReadByteEx(c.p);
    for (int i = 0; i < m_pPhysicalExtraItem->m_nExtraItems; ++i) {
        if (!c.Has(2))
            return PFR_ERR_EXTRA_ITEM;
        const uint8_t type = c.p[1];
        uint32_t n = 0;
        int rc = 0;
        std::unique_ptr<CSubExtraItem> item;
        if (type == 1) {
            auto t = std::make_unique<CPhysicalSubExtraItemType1>();
            rc = t->ReadSubExtraItem(c.p, c.Left(), n);
            item = std::move(t);
        } else if (type >= 2 && type <= 5) {
            std::unique_ptr<CTypedSubExtraItem> t;
            if (type == 2)
                t = std::make_unique<CPhysicalSubExtraItemType2>();
            else if (type == 3)
                t = std::make_unique<CPhysicalSubExtraItemType3>();
            else if (type == 4)
                t = std::make_unique<CPhysicalSubExtraItemType4>();
            else
                t = std::make_unique<CPhysicalSubExtraItemType5>();
            rc = t->ReadSubExtraItem(c.p, c.Left(), n);
            item = std::move(t);
        } else {
            auto t = std::make_unique<CBlockSubExtraItem>();
            rc = t->ReadBlockSubExtraItem(c.p, c.Left(), n);
            item = std::move(t);
        }
        if (rc)
            return rc;
        c.p += n;
        if (type == 1)
            m_pBctIndexTable = static_cast<CPhysicalSubExtraItemType1*>(item.get());
        m_pPhysicalExtraItem->m_subitemList.push_back(std::move(item));
    }
    nRead = static_cast<uint32_t>(c.p - p0);
    return 0;
}

int CPhysicalFont::WritePhysicalExtraItem(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten)
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    const uint8_t nCount = m_pPhysicalExtraItem ? m_pPhysicalExtraItem->m_nExtraItems : 0;
    if (!oOut.AppendByte(nCount))
        return PFR_ERR_EXTRA_ITEM;
    if (!m_pPhysicalExtraItem) {
        nWritten = 1;
        return 0;
    }
    for (const auto& item : m_pPhysicalExtraItem->m_subitemList) {
        uint32_t n = 0;
        int rc;
        if (item.get() == m_pBctIndexTable)
            rc = m_pBctIndexTable->WriteSubExtraItem(oOut, pArray, n);
        else if (auto* t = dynamic_cast<CTypedSubExtraItem*>(item.get()))
            rc = t->WriteSubExtraItem(oOut, n);
        else
            rc = static_cast<CBlockSubExtraItem*>(item.get())->WriteBlockSubExtraItem(oOut, n);
        if (rc)
            return rc;
    }
    nWritten = oOut.GetCount() - nStart;
    return 0;
}

int CPhysicalFont::ReadCharSet(PfrCursor& c, uint16_t nCount, CPfrCharList& oDest, uint8_t nFontFormat, uint32_t& nRead)
{
    nRead = 0;
    const uint8_t* p0 = c.p;
    for (int i = 0; i < nCount; ++i) {
        auto rec = std::make_unique<CPhysicalCharTableRecord>(m_pfrType, this);
        rec->SetSharedCompoundGlyphList(m_pSharedCompoundGlyphList);
        uint32_t n = 0;
        if (!rec->ReadCharRecord(c, nFontFormat, static_cast<uint16_t>(m_standardSetWidth), n))
            return PFR_ERR_PHYSICAL_FONT;
        InsertByCode(oDest, rec);  // a repeated code keeps the first record
    }
    nRead = static_cast<uint32_t>(c.p - p0);
    return 0;
}

int CPhysicalFont::ReadPhysicalFont(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    PfrCursor c{p, p + nAvail};
    uint32_t v[8];
    const int widths[] = {2, 2, 2, 2, 2, 2, 2, 1};
    for (int i = 0; i < 8; ++i)
        if (!PfrTake(c, widths[i], v[i]))
            return PFR_ERR_PHYSICAL_FONT;
    m_PhysicalFontNumber = static_cast<uint16_t>(v[0]);
    m_OutlineResolution = static_cast<uint16_t>(v[1]);
    m_MetricsResolution = static_cast<uint16_t>(v[2]);
    m_xmin = static_cast<int16_t>(v[3]);
    m_ymin = static_cast<int16_t>(v[4]);
    m_xmax = static_cast<int16_t>(v[5]);
    m_ymax = static_cast<int16_t>(v[6]);
    m_format = static_cast<uint8_t>(v[7]);
    uint32_t n = 0;
    if (!(m_format & PFR_PF_SET_WIDTHS)) {
        if (!PfrTake(c, 2, n))
            return PFR_ERR_PHYSICAL_FONT;
        m_standardSetWidth = static_cast<int16_t>(n);
    }
    if (m_format & PFR_PF_EXTRA_ITEMS) {
        int rc = ReadPhysicalExtraItem(c, n);
        if (rc)
            return rc;
    }
    uint32_t nAux = 0;
    if (!PfrTake(c, 3, nAux) || !c.Has(nAux))
        return PFR_ERR_PHYSICAL_FONT;
    if (nAux > 0) {
        m_pAuxData = std::make_unique<CDataBlock>();
        if (!m_pAuxData->Read(c.p, nAux))
            return PFR_ERR_PHYSICAL_FONT;
        c.p += nAux;
    }
    uint32_t nBlue = 0;
    if (!PfrTake(c, 1, nBlue) || !c.Has(2 * nBlue + 2 + 4 + 2))
        return PFR_ERR_PHYSICAL_FONT;
    m_nBlueValues = static_cast<uint8_t>(nBlue);
    m_pBlueValues.clear();
    for (uint32_t i = 0; i < nBlue; ++i)
        m_pBlueValues.push_back(ReadWordEx(c.p));
    m_blueFuzzValue = ReadByteEx(c.p);
    m_blueScale = ReadByteEx(c.p);
    m_standardVStrokeWeight = ReadWordEx(c.p);
    m_standardHStrokeWeight = ReadWordEx(c.p);
    m_nCharacters = ReadWordEx(c.p);
    int rc = ReadCharSet(c, m_nCharacters, m_charList, m_format, n);
    if (rc)
        return rc;
    // Every record now holds its own set width and is written with it.
    m_format |= PFR_PF_SET_WIDTHS;
    nRead = static_cast<uint32_t>(c.p - p);
    return 0;
}

uint32_t CPhysicalFont::DynamicMaxOffsetOfAnyCharGlyphData(const CPfrCharArray* pArray) const
{
    uint32_t n = 0;
    for (const auto& r : m_charList)
        if (PfrCharSelected(pArray, r->m_charCode) && r->m_gpsOffset > 0)
            n = std::max(n, static_cast<uint32_t>(r->m_gpsOffset));
    return n;
}

uint8_t CPhysicalFont::DynamicFormat(const CPfrCharArray* pArray) const
{
    uint8_t f = static_cast<uint8_t>(m_format & ~PFR_PF_3BYTE_OFFSET);
    if (DynamicMaxOffsetOfAnyCharGlyphData(pArray) > 0xFFFF)
        f |= PFR_PF_3BYTE_OFFSET;
    for (const auto& r : m_charList) {
        f |= r->m_fontFormat;
        // Wider fields for what merging or rewriting made larger.
        if (PfrCharSelected(pArray, r->m_charCode)) {
            if (r->m_charCode > 0xFF)
                f |= PFR_PF_2BYTE_CODE;
            if (r->m_gpsSize > 0xFF)
                f |= PFR_PF_2BYTE_SIZE;
        }
    }
    return f;
}

uint32_t CPhysicalFont::DynamicMaxBctSize(const CPfrCharArray* pArray) const
{
    return m_pBctIndexTable ? m_pBctIndexTable->DynamicMaxBctSize(pArray) : 0;
}

int CPhysicalFont::WriteCharSet(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint8_t nFontFormat, uint16_t& nRecords,
                                uint32_t& nWritten)
{
    nRecords = 0;
    nWritten = 0;
    for (const auto& r : m_charList) {
        if (!PfrCharSelected(pArray, r->m_charCode))
            continue;
        uint32_t n = 0;
        int rc = r->WriteCharRecord(oOut, nFontFormat, n);
        if (rc)
            return rc;
        ++nRecords;
        nWritten += n;
    }
    return 0;
}

int CPhysicalFont::WritePhysicalFont(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten)
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    const uint8_t f = DynamicFormat(pArray);
    bool ok = oOut.AppendWord(m_PhysicalFontNumber) && oOut.AppendWord(m_OutlineResolution) &&
              oOut.AppendWord(m_MetricsResolution) && oOut.AppendWord(static_cast<uint16_t>(m_xmin)) &&
              oOut.AppendWord(static_cast<uint16_t>(m_ymin)) && oOut.AppendWord(static_cast<uint16_t>(m_xmax)) &&
              oOut.AppendWord(static_cast<uint16_t>(m_ymax)) && oOut.AppendByte(f);
    if (ok && !(f & PFR_PF_SET_WIDTHS))
        ok = oOut.AppendWord(static_cast<uint16_t>(m_standardSetWidth));
    if (!ok)
        return PFR_ERR_PHYSICAL_FONT;
    if (f & PFR_PF_EXTRA_ITEMS) {
        // Without items of its own (the flag came with merged records) the
        // font writes an empty item list.
        uint32_t n = 0;
        int rc = WritePhysicalExtraItem(oOut, pArray, n);
        if (rc)
            return rc;
    }
    const uint32_t nAux = m_pAuxData ? m_pAuxData->m_nSize : 0;
    ok = oOut.Append3Bytes(nAux) && (!m_pAuxData || m_pAuxData->Write(oOut)) &&
         oOut.AppendByte(m_nBlueValues);
    for (uint32_t i = 0; i < m_nBlueValues && i < m_pBlueValues.size(); ++i)
        ok = ok && oOut.AppendWord(m_pBlueValues[i]);
    ok = ok && oOut.AppendByte(m_blueFuzzValue) && oOut.AppendByte(m_blueScale) &&
         oOut.AppendWord(m_standardVStrokeWeight) && oOut.AppendWord(m_standardHStrokeWeight);
    const uint32_t nCountAt = oOut.GetCount();
    if (!ok || !oOut.AppendWord(0))
        return PFR_ERR_PHYSICAL_FONT;
    uint16_t nRecords = 0;
    uint32_t n = 0;
    int rc = WriteCharSet(oOut, pArray, f, nRecords, n);
    if (rc)
        return rc;
    oOut.SetWord(nCountAt, nRecords);
    m_WriteMaxNumOfCharInAnyFont = nRecords;
    nWritten = oOut.GetCount() - nStart;
    return 0;
}

int CPhysicalFont::DynamicPhysicalFontSize(const CPfrCharArray* pArray, uint32_t& nSize)
{
    CEnhanceBuf scratch(2048, 1024);
    return WritePhysicalFont(scratch, pArray, nSize);  // the scratch write counts the records as a write does
}

void CPhysicalFont::MergeList(CPfrCharList& oOther, CPfrCharList& oNotTaken, bool bRunningSizes)
{
    for (auto& rec : oOther) {
        const uint16_t size = rec->m_gpsSize;
        if (DoesThisCharExists(rec->m_charCode) || !InsertByCode(m_charList, rec)) {
            oNotTaken.push_back(std::move(rec));
            continue;
        }
        if (bRunningSizes) {
            m_MaxSizeOfMergedGPS = std::max<uint32_t>(m_MaxSizeOfMergedGPS, size);
            m_TotalSizeOfMergedGPS += size;
        }
    }
    oOther.clear();
}

int CPhysicalFont::MergedPhysicalFont(CPhysicalFont& oOther)
{
    CPfrCharList notTaken;
    MergeCharList2(oOther.m_charList, notTaken);
    m_xmin = std::min(m_xmin, oOther.m_xmin);
    m_ymin = std::min(m_ymin, oOther.m_ymin);
    m_xmax = std::max(m_xmax, oOther.m_xmax);
    m_ymax = std::max(m_ymax, oOther.m_ymax);
    return 0;
}
