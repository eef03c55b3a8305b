#include "docshare/format/fonts/PfrExtraItem.h"

#include <algorithm>

namespace {

int CodeWidth(uint8_t f) { return (f & 0x01) ? 2 : 1; }
int GlyphSizeWidth(uint8_t f) { return (f & 0x02) ? 2 : 1; }
int GlyphOffsetWidth(uint8_t f) { return (f & 0x04) ? 3 : 2; }

}  // namespace

int CBlockSubExtraItem::ReadBlockSubExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    if (nAvail < 2 || nAvail - 2 < p[0])
        return PFR_ERR_EXTRA_ITEM;
    m_extraItemSize = p[0];
    m_extraItemType = p[1];
    if (!m_ItemData.Read(p + 2, m_extraItemSize))
        return PFR_ERR_EXTRA_ITEM;
    nRead = m_extraItemSize + 2u;
    return 0;
}

int CBlockSubExtraItem::WriteBlockSubExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const
{
    nWritten = 0;
    if (m_ItemData.m_nSize != m_extraItemSize)
        return PFR_ERR_EXTRA_ITEM;
    if (!oOut.AppendByte(m_extraItemSize) || !oOut.AppendByte(m_extraItemType) || !m_ItemData.Write(oOut))
        return PFR_ERR_EXTRA_ITEM;
    nWritten = m_extraItemSize + 2u;
    return 0;
}

int CExtraItem::ReadBlockExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    m_subitemList.clear();
    if (nAvail < 1)
        return PFR_ERR_EXTRA_ITEM;
    m_nExtraItems = p[0];
    uint32_t nAt = 1;
    for (int i = 0; i < m_nExtraItems; ++i) {
        auto item = std::make_unique<CBlockSubExtraItem>();
        uint32_t n = 0;
        int rc = item->ReadBlockSubExtraItem(p + nAt, nAvail - nAt, n);
        if (rc)
            return rc;
        nAt += n;
        m_subitemList.push_back(std::move(item));
    }
    nRead = nAt;
    return 0;
}

int CExtraItem::WriteBlockExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const
{
    nWritten = 0;
    if (m_subitemList.size() > 255 || !oOut.AppendByte(static_cast<uint8_t>(m_subitemList.size())))
        return PFR_ERR_EXTRA_ITEM;
    uint32_t nTotal = 1;
    for (const auto& item : m_subitemList) {
        uint32_t n = 0;
        const auto* pBlock = dynamic_cast<const CBlockSubExtraItem*>(item.get());
        int rc = pBlock ? pBlock->WriteBlockSubExtraItem(oOut, n) : PFR_ERR_EXTRA_ITEM;
        if (rc)
            return rc;
        nTotal += n;
    }
    nWritten = nTotal;
    return 0;
}

int CTypedSubExtraItem::ReadSubExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    if (nAvail < 2 || nAvail - 2 < p[0])
        return PFR_ERR_EXTRA_ITEM;
    m_extraItemSize = p[0];
    m_extraItemType = p[1];
    // The item's data bytes bound its fields.
    PfrCursor c{p + 2, p + 2 + m_extraItemSize};
    if (!ReadData(c) || c.p != c.end)
        return PFR_ERR_EXTRA_ITEM;
    nRead = m_extraItemSize + 2u;
    return 0;
}

int CTypedSubExtraItem::WriteSubExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    if (!oOut.AppendByte(m_extraItemSize) || !oOut.AppendByte(m_extraItemType) || !WriteData(oOut))
        return PFR_ERR_EXTRA_ITEM;
    nWritten = oOut.GetCount() - nStart;
    return nWritten == m_extraItemSize + 2u ? 0 : PFR_ERR_EXTRA_ITEM;
}

bool CPhysicalSubExtraItemType2::ReadData(PfrCursor& c)
{
    m_pFontStringID.clear();
    while (c.Has(1)) {
        uint8_t b = ReadByteEx(c.p);
        m_pFontStringID.push_back(b);
        if (b == 0)
            return true;  // the caller checks that the item ends here
    }
    return false;
}

bool CPhysicalSubExtraItemType2::WriteData(CEnhanceBuf& oOut) const
{
    return oOut.AppendDataFromBuffer(m_pFontStringID.data(), static_cast<uint32_t>(m_pFontStringID.size()));
}

bool CPhysicalSubExtraItemType3::ReadData(PfrCursor& c)
{
    if (!c.Has(1))
        return false;
    m_format = ReadByteEx(c.p);
    m_nStemSnapsV = m_format >> 4;
    m_nStemSnapsH = m_format & 0x0F;
    if (!c.Has(2u * (m_nStemSnapsV + m_nStemSnapsH)))
        return false;
    m_pStemSnapsV.clear();
    m_pStemSnapsH.clear();
    for (int i = 0; i < m_nStemSnapsV; ++i)
        m_pStemSnapsV.push_back(static_cast<int16_t>(ReadWordEx(c.p)));
    for (int i = 0; i < m_nStemSnapsH; ++i)
        m_pStemSnapsH.push_back(static_cast<int16_t>(ReadWordEx(c.p)));
    return true;
}

bool CPhysicalSubExtraItemType3::WriteData(CEnhanceBuf& oOut) const
{
    bool ok = oOut.AppendByte(m_format);
    for (int16_t v : m_pStemSnapsV)
        ok = ok && oOut.AppendWord(static_cast<uint16_t>(v));
    for (int16_t v : m_pStemSnapsH)
        ok = ok && oOut.AppendWord(static_cast<uint16_t>(v));
    return ok;
}

bool CPhysicalSubExtraItemType4::ReadData(PfrCursor& c)
{
    m_pairs.clear();
    if (!c.Has(1))
        return false;
    m_nKernPairs = ReadByteEx(c.p);
    if (m_nKernPairs == 0)
        return true;
    if (!c.Has(3))
        return false;
    m_baseAdjustment = static_cast<int16_t>(ReadWordEx(c.p));
    m_format = ReadByteEx(c.p);
    const int nCode = (m_format & 0x01) ? 2 : 1;
    const int nAdj = (m_format & 0x02) ? 2 : 1;
    for (int i = 0; i < m_nKernPairs; ++i) {
        uint32_t l = 0, r = 0, a = 0;
        if (!PfrTake(c, nCode, l) || !PfrTake(c, nCode, r) || !PfrTake(c, nAdj, a))
            return false;
        int16_t adj = nAdj == 2 ? static_cast<int16_t>(a) : static_cast<int8_t>(a);
        m_pairs.push_back({static_cast<uint16_t>(l), static_cast<uint16_t>(r), adj});
    }
    return true;
}

bool CPhysicalSubExtraItemType4::WriteData(CEnhanceBuf& oOut) const
{
    if (!oOut.AppendByte(static_cast<uint8_t>(m_pairs.size())))
        return false;
    if (m_pairs.empty())
        return true;
    const int nCode = (m_format & 0x01) ? 2 : 1;
    const int nAdj = (m_format & 0x02) ? 2 : 1;
    bool ok = oOut.AppendWord(static_cast<uint16_t>(m_baseAdjustment)) && oOut.AppendByte(m_format);
    for (const auto& k : m_pairs)
        ok = ok && PfrPut(oOut, nCode, k.left) && PfrPut(oOut, nCode, k.right) &&
             PfrPut(oOut, nAdj, static_cast<uint16_t>(k.adjustment) & (nAdj == 2 ? 0xFFFF : 0xFF));
    return ok;
}

bool CPhysicalSubExtraItemType5::ReadData(PfrCursor& c)
{
    m_tracks.clear();
    if (!c.Has(1))
        return false;
    m_nKernTracks = ReadByteEx(c.p);
    if (!c.Has(10u * m_nKernTracks))
        return false;
    for (int i = 0; i < m_nKernTracks; ++i) {
        PfrKernTrack t;
        t.degree = ReadWordEx(c.p);
        t.minPointSize = ReadWordEx(c.p);
        t.minAdjustment = static_cast<int16_t>(ReadWordEx(c.p));
        t.maxPointSize = ReadWordEx(c.p);
        t.maxAdjustment = static_cast<int16_t>(ReadWordEx(c.p));
        m_tracks.push_back(t);
    }
    return true;
}

bool CPhysicalSubExtraItemType5::WriteData(CEnhanceBuf& oOut) const
{
    bool ok = oOut.AppendByte(static_cast<uint8_t>(m_tracks.size()));
    for (const auto& t : m_tracks)
        ok = ok && oOut.AppendWord(t.degree) && oOut.AppendWord(t.minPointSize) &&
             oOut.AppendWord(static_cast<uint16_t>(t.minAdjustment)) && oOut.AppendWord(t.maxPointSize) &&
             oOut.AppendWord(static_cast<uint16_t>(t.maxAdjustment));
    return ok;
}

int CSimpleCharExtraItemType1::ReadSimpleCharExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    if (nAvail < 2 || nAvail - 2 < p[0])
        return PFR_ERR_SIMPLE_EXTRA_ITEM;
    m_extraItemSize = p[0];
    m_extraItemType = p[1];
    PfrCursor c{p + 2, p + 2 + m_extraItemSize};
    m_SecondaryControlledX.clear();
    m_SecondaryControlledY.clear();
    for (auto* pList : {&m_SecondaryControlledX, &m_SecondaryControlledY}) {
        if (!c.Has(1))
            return PFR_ERR_SIMPLE_EXTRA_ITEM;
        const uint32_t n = 2u * ReadByteEx(c.p);
        if (!c.Has(2 * n))
            return PFR_ERR_SIMPLE_EXTRA_ITEM;
        for (uint32_t i = 0; i < n; ++i)
            pList->push_back(ReadWordEx(c.p));
    }
    if (c.p != c.end)
        return PFR_ERR_SIMPLE_EXTRA_ITEM;
    m_nXorus = static_cast<int16_t>(m_SecondaryControlledX.size());
    m_nYorus = static_cast<int16_t>(m_SecondaryControlledY.size());
    nRead = m_extraItemSize + 2u;
    return 0;
}

int CSimpleCharExtraItemType1::WriteSimpleCharExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    bool ok = oOut.AppendByte(m_extraItemSize) && oOut.AppendByte(m_extraItemType);
    for (const auto* pList : {&m_SecondaryControlledX, &m_SecondaryControlledY}) {
        if (pList->size() % 2 || pList->size() > 510)
            return PFR_ERR_SIMPLE_EXTRA_ITEM;
        ok = ok && oOut.AppendByte(static_cast<uint8_t>(pList->size() / 2));
        for (uint16_t v : *pList)
            ok = ok && oOut.AppendWord(v);
    }
    if (!ok)
        return PFR_ERR_SIMPLE_EXTRA_ITEM;
    nWritten = oOut.GetCount() - nStart;
    return nWritten == m_extraItemSize + 2u ? 0 : PFR_ERR_SIMPLE_EXTRA_ITEM;
}

// ---- bitmap character tables ----

int CBct::ReadTable(const uint8_t* p, uint32_t nAvail, uint16_t nCount, uint8_t nFormat, uint32_t& nRead)
{
    nRead = 0;
    m_bmpcharList.clear();
    m_nBmapChars = nCount;
    m_charFormat = nFormat;
    PfrCursor c{p, p + nAvail};
    for (int i = 0; i < nCount; ++i) {
        uint32_t code = 0, size = 0, offset = 0;
        if (!PfrTake(c, CodeWidth(nFormat), code) || !PfrTake(c, GlyphSizeWidth(nFormat), size) ||
            !PfrTake(c, GlyphOffsetWidth(nFormat), offset))
            return PFR_ERR_EXTRA_ITEM;
        CBctRecord r;
        r.m_charCode = static_cast<uint16_t>(code);
        r.m_gpsSize = static_cast<uint16_t>(size);
        r.m_gpsOffset = static_cast<int32_t>(offset);
        m_bmpcharList.push_back(std::move(r));
    }
    nRead = static_cast<uint32_t>(c.p - p);
    return 0;
}

namespace {

// The largest value of one field over the selected records.
template <typename F>
uint32_t MaxOfSelected(const std::vector<CBctRecord>& list, const CPfrCharArray* pArray, F field)
{
    uint32_t n = 0;
    for (const auto& r : list)
        if (PfrCharSelected(pArray, r.m_charCode))
            n = std::max(n, field(r));
    return n;
}

}  // namespace

uint32_t CBct::DynamicMaxOffsetOfAnyBmpGlyph(const CPfrCharArray* pArray) const
{
    return MaxOfSelected(m_bmpcharList, pArray, [](const CBctRecord& r) { return static_cast<uint32_t>(r.m_gpsOffset); });
}

uint32_t CBct::DynamicMaxSizeOfAnyBmpGlyphDataBlock(const CPfrCharArray* pArray) const
{
    return MaxOfSelected(m_bmpcharList, pArray, [](const CBctRecord& r) { return static_cast<uint32_t>(r.m_gpsSize); });
}

uint8_t CBct::DynamicCharFormat(const CPfrCharArray* pArray) const
{
    uint8_t f = static_cast<uint8_t>(m_charFormat & ~0x04);
    if (DynamicMaxOffsetOfAnyBmpGlyph(pArray) >= 0x10000)
        f |= 0x04;
    // A code past one byte (records joined from another table) needs the wide code field.
    if (MaxOfSelected(m_bmpcharList, pArray, [](const CBctRecord& r) { return static_cast<uint32_t>(r.m_charCode); }) >
        0xFF)
        f |= 0x01;
    // A glyph that grew past one byte of size needs the wide size field.
    if (DynamicMaxSizeOfAnyBmpGlyphDataBlock(pArray) > 0xFF)
        f |= 0x02;
    return f;
}

uint32_t CBct::DynamicRecordCount(const CPfrCharArray* pArray) const
{
    uint32_t n = 0;
    for (const auto& r : m_bmpcharList)
        n += PfrCharSelected(pArray, r.m_charCode) ? 1 : 0;
    return n;
}

uint32_t CBct::DynamicTableSize(const CPfrCharArray* pArray) const
{
    const uint8_t f = DynamicCharFormat(pArray);
    return DynamicRecordCount(pArray) * (CodeWidth(f) + GlyphSizeWidth(f) + GlyphOffsetWidth(f));
}

int CBct::WriteTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const
{
    nWritten = 0;
    const uint8_t f = DynamicCharFormat(pArray);
    const uint32_t nStart = oOut.GetCount();
    for (const auto& r : m_bmpcharList) {
        if (!PfrCharSelected(pArray, r.m_charCode))
            continue;
        if (!PfrPut(oOut, CodeWidth(f), r.m_charCode) || !PfrPut(oOut, GlyphSizeWidth(f), r.m_gpsSize) ||
            !PfrPut(oOut, GlyphOffsetWidth(f), static_cast<uint32_t>(r.m_gpsOffset)))
            return PFR_ERR_EXTRA_ITEM;
    }
    nWritten = oOut.GetCount() - nStart;
    return 0;
}

int CBct::ReadBmpGlyphDataBlocks(const uint8_t* pSection, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    for (auto& r : m_bmpcharList) {
        const uint32_t off = static_cast<uint32_t>(r.m_gpsOffset);
        if (off > nAvail || nAvail - off < r.m_gpsSize)
            return PFR_ERR_EXTRA_ITEM;
        if (!r.m_GlyphDataBlock.Read(pSection + off, r.m_gpsSize))
            return PFR_ERR_EXTRA_ITEM;
        nRead += r.m_gpsSize;
    }
    return 0;
}

int CBct::WriteBmpGlyphDataBlocks(CEnhanceBuf& oOut, uint32_t nStart, const CPfrCharArray* pArray,
                                  uint32_t& nWritten)
{
    nWritten = 0;
    for (auto& r : m_bmpcharList) {
        if (!PfrCharSelected(pArray, r.m_charCode))
            continue;
        r.m_gpsOffset = static_cast<int32_t>(oOut.GetCount() - nStart);
        if (!r.m_GlyphDataBlock.Write(oOut))
            return PFR_ERR_EXTRA_ITEM;
        nWritten += r.m_GlyphDataBlock.m_nSize;
    }
    return 0;
}

// ---- strikes ----

int CExtraItemType1Bct::Read(PfrCursor& c, uint8_t nSizeFormat, uint32_t& nBctSize)
{
    uint32_t x = 0, y = 0, f = 0, size = 0, off = 0, n = 0;
    if (!PfrTake(c, (nSizeFormat & 0x01) ? 2 : 1, x) || !PfrTake(c, (nSizeFormat & 0x02) ? 2 : 1, y) ||
        !PfrTake(c, 1, f) || !PfrTake(c, (nSizeFormat & 0x04) ? 3 : 2, size) ||
        !PfrTake(c, (nSizeFormat & 0x08) ? 3 : 2, off) || !PfrTake(c, (nSizeFormat & 0x10) ? 2 : 1, n))
        return PFR_ERR_EXTRA_ITEM;
    m_xppm = static_cast<uint16_t>(x);
    m_yppm = static_cast<uint16_t>(y);
    m_charFormat = static_cast<uint8_t>(f);
    m_bctSize = size;
    m_bctOffset = static_cast<int32_t>(off);
    m_nBmapChars = static_cast<uint16_t>(n);
    nBctSize = size;
    return 0;
}

int CExtraItemType1Bct::Write(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nOffset,
                              uint8_t nSizeFormat, uint32_t& nWritten) const
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    const uint32_t nTable = m_BctObj.DynamicTableSize(pArray);
    if (!PfrPut(oOut, (nSizeFormat & 0x01) ? 2 : 1, m_xppm) || !PfrPut(oOut, (nSizeFormat & 0x02) ? 2 : 1, m_yppm) ||
        !oOut.AppendByte(m_BctObj.DynamicCharFormat(pArray)) ||
        !PfrPut(oOut, (nSizeFormat & 0x04) ? 3 : 2, nTable) || !PfrPut(oOut, (nSizeFormat & 0x08) ? 3 : 2, nOffset) ||
        !PfrPut(oOut, (nSizeFormat & 0x10) ? 2 : 1, m_BctObj.DynamicRecordCount(pArray)))
        return PFR_ERR_EXTRA_ITEM;
    nOffset += nTable;
    nWritten = oOut.GetCount() - nStart;
    return 0;
}

// ---- bitmap size table ----

int CPhysicalSubExtraItemType1::ReadSubExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    m_bctList.clear();
    if (nAvail < 2 || nAvail - 2 < p[0])
        return PFR_ERR_EXTRA_ITEM;
    m_extraItemSize = p[0];
    m_extraItemType = p[1];
    PfrCursor c{p + 2, p + 2 + m_extraItemSize};
    uint32_t total = 0, fmt = 0, n = 0;
    if (!PfrTake(c, 3, total) || !PfrTake(c, 1, fmt) || !PfrTake(c, 1, n))
        return PFR_ERR_EXTRA_ITEM;
    m_fontBctSize = total;
    m_sizeFormat = static_cast<uint8_t>(fmt);
    m_nBmpSizes = static_cast<uint8_t>(n);
    uint64_t nSum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        CExtraItemType1Bct strike;
        uint32_t nSize = 0;
        int rc = strike.Read(c, m_sizeFormat, nSize);
        if (rc)
            return rc;
        nSum += nSize;
        m_bctList.push_back(std::move(strike));
    }
    if (nSum != m_fontBctSize || c.p != c.end)
        return PFR_ERR_EXTRA_ITEM;
    nRead = m_extraItemSize + 2u;
    return 0;
}

int CExtraItemType1Bct::ReadBmpCharTable(const uint8_t* pTables, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    const uint32_t off = static_cast<uint32_t>(m_bctOffset);
    if (off > nAvail)
        return PFR_ERR_EXTRA_ITEM;
    return m_BctObj.ReadTable(pTables + off, nAvail - off, m_nBmapChars, m_charFormat, nRead);
}

int CExtraItemType1Bct::WriteBmpCharTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const
{
    nWritten = 0;
    return m_BctObj.DynamicRecordCount(pArray) == 0 ? 0 : m_BctObj.WriteTable(oOut, pArray, nWritten);
}

int CPhysicalSubExtraItemType1::ReadBmpCharTable(const uint8_t* pTables, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    for (auto& s : m_bctList) {
        uint32_t n = 0;
        int rc = s.ReadBmpCharTable(pTables, nAvail, n);
        if (rc)
            return rc;
        nRead += n;
    }
    return 0;
}

int CPhysicalSubExtraItemType1::ReadBmpGlyphData(const uint8_t* pSection, uint32_t nAvail, uint32_t& nRead)
{
    nRead = 0;
    for (auto& s : m_bctList) {
        uint32_t n = 0;
        int rc = s.ReadBmpCharGlyphData(pSection, nAvail, n);
        if (rc)
            return rc;
        nRead += n;
    }
    return 0;
}

int CPhysicalSubExtraItemType1::WriteBmpGlyphData(CEnhanceBuf& oOut, uint32_t nStart, const CPfrCharArray* pArray,
                                                  uint32_t& nWritten)
{
    nWritten = 0;
    for (auto& s : m_bctList) {
        uint32_t n = 0;
        int rc = s.WriteBmpCharGlyphData(oOut, nStart, pArray, n);
        if (rc)
            return rc;
        nWritten += n;
    }
    return 0;
}

int CPhysicalSubExtraItemType1::WriteBmpCharTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray,
                                                  uint32_t& nWritten) const
{
    nWritten = 0;
    for (const auto& s : m_bctList) {
        uint32_t n = 0;
        int rc = s.WriteBmpCharTable(oOut, pArray, n);
        if (rc)
            return rc;
        nWritten += n;
    }
    return 0;
}

uint32_t CPhysicalSubExtraItemType1::DynamicTableCount(const CPfrCharArray* pArray) const
{
    uint32_t n = 0;
    for (const auto& s : m_bctList)
        n += s.m_BctObj.DynamicRecordCount(pArray) ? 1 : 0;
    return n;
}

uint32_t CPhysicalSubExtraItemType1::DynamicMaxBctSize(const CPfrCharArray* pArray) const
{
    uint32_t n = 0;
    for (const auto& s : m_bctList)
        n = std::max(n, s.m_BctObj.DynamicTableSize(pArray));
    return n;
}

uint8_t CPhysicalSubExtraItemType1::DynamicSizeFormat(const CPfrCharArray* pArray) const
{
    uint8_t f = static_cast<uint8_t>(m_sizeFormat & ~(0x04 | 0x08 | 0x10));
    uint64_t nSum = 0;
    uint32_t nMaxCount = 0;
    for (const auto& s : m_bctList) {
        nSum += s.m_BctObj.DynamicTableSize(pArray);
        nMaxCount = std::max(nMaxCount, s.m_BctObj.DynamicRecordCount(pArray));
    }
    if (DynamicMaxBctSize(pArray) > 0xFFFF)
        f |= 0x04;
    if (nSum >= 0x10000)
        f |= 0x08;
    if (nMaxCount >= 256)
        f |= 0x10;
    // Pixel sizes stay as read unless a strike needs the wide field.
    for (const auto& s : m_bctList) {
        if (s.m_xppm > 0xFF)
            f |= 0x01;
        if (s.m_yppm > 0xFF)
            f |= 0x02;
    }
    return f;
}

int CPhysicalSubExtraItemType1::WriteSubExtraItem(CEnhanceBuf& oOut, const CPfrCharArray* pArray,
                                                  uint32_t& nWritten) const
{
    nWritten = 0;
    const uint32_t nStart = oOut.GetCount();
    const uint8_t fmt = DynamicSizeFormat(pArray);
    if (!oOut.AppendByte(0) || !oOut.AppendByte(1) || !oOut.Append3Bytes(0) || !oOut.AppendByte(fmt) ||
        !oOut.AppendByte(static_cast<uint8_t>(DynamicTableCount(pArray))))
        return PFR_ERR_EXTRA_ITEM;
    uint32_t nOffset = 0;
    for (const auto& s : m_bctList) {
        if (s.m_BctObj.DynamicRecordCount(pArray) == 0)
            continue;
        uint32_t n = 0;
        int rc = s.Write(oOut, pArray, nOffset, fmt, n);
        if (rc)
            return rc;
    }
    const uint32_t nLen = oOut.GetCount() - nStart;
    // The item's size is one byte: an item that outgrew it cannot be framed.
    if (nLen - 2 > 0xFF || nOffset > 0xFFFFFF)
        return PFR_ERR_EXTRA_ITEM;
    oOut.SetByte(nStart, static_cast<uint8_t>(nLen - 2));
    oOut.Set3Bytes(nStart + 2, nOffset);
    nWritten = nLen;
    return 0;
}
