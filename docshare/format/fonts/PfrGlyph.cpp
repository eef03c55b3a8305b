#include "docshare/format/fonts/PfrGlyph.h"

int CGlyphProgString::ReadGlyphProgString(const uint8_t*, const uint8_t*, uint32_t, uint16_t, uint32_t& nCompRead)
{
    nCompRead = 0;
    return 0;
}

int CGlyphProgString::WriteGlyphProgString(CEnhanceBuf&, uint32_t, uint32_t& nCompWritten, uint32_t& nOwnSize)
{
    nCompWritten = nOwnSize = 0;
    return 0;
}

namespace {

// Bytes after the format byte for one digit of a type 1 or 2 element.
uint32_t DigitBytes(int nDigit, bool bShort)
{
    const uint32_t nScale = bShort ? 1 : 2;
    switch (nDigit) {
    case 1: return 1;
    case 2: return 2;
    case 3: return nScale + 1;
    case 4: return nScale + 2;
    default: return 0;
    }
}

uint32_t PositionBytes(int nCode) { return nCode == 1 ? 2 : nCode == 3 ? 0 : 1; }

}  // namespace

void CSingleGlyph::SkipGpsArgs(const uint8_t*, uint8_t nFormat, uint32_t& nLength)
{
    nLength = PositionBytes(nFormat & 3) + PositionBytes((nFormat >> 2) & 3);
}

bool CSingleGlyph::ReadSingleGlyph(const uint8_t* pElem, const uint8_t* pSection, const uint8_t* pLimit, uint32_t& nRead)
{
    nRead = 0;
    PfrCursor c{pElem, pLimit};
    if (!c.Has(1))
        return false;
    m_format = ReadByteEx(c.p);
    if (m_nPfrType == 0) {
        const uint32_t nScales = ((m_format & 0x10) ? 2 : 0) + ((m_format & 0x20) ? 2 : 0);
        uint32_t nPos = 0;
        SkipGpsArgs(c.p + nScales, m_format, nPos);
        const uint32_t nHead = nScales + nPos;
        const uint32_t nTail = ((m_format & 0x40) ? 2 : 1) + ((m_format & 0x80) ? 3 : 2);
        if (!c.Has(nHead + nTail))
            return false;
        c.p += nHead;
        m_ScalePosData.Read(pElem, static_cast<uint32_t>(c.p - pElem));
        m_gpsSize = (m_format & 0x40) ? ReadWordEx(c.p) : ReadByteEx(c.p);
        m_gpsOffset = static_cast<int32_t>((m_format & 0x80) ? Read3BytesEx(c.p) : ReadWordEx(c.p));
    } else {
        const bool bShort = m_shortScaleFactors != 0;
        const int x = m_format % 6, y = (m_format / 6) % 6, code = m_format / 36;
        const uint32_t nHead = DigitBytes(x, bShort) + DigitBytes(y, bShort);
        static const uint32_t kTail[] = {1, 1, 2, 3, 3, 4, 5};
        const uint32_t nTail = code <= 6 ? kTail[code] : 0;
        if (!c.Has(nHead + nTail))
            return false;
        c.p += nHead;
        m_ScalePosData.Read(pElem, static_cast<uint32_t>(c.p - pElem));
        const int64_t E = pElem - pSection;
        int64_t S = 0, O = 0;
        uint32_t v = 0;
        switch (code) {
        case 0: S = ReadByteEx(c.p); O = E - S; break;
        case 1: S = ReadByteEx(c.p) + 256; O = E - S; break;
        case 2: S = ReadWordEx(c.p); O = E - S; break;
        case 3: v = Read3BytesEx(c.p); S = v / 32768; O = E - (v % 32768); break;
        case 4: v = Read3BytesEx(c.p); S = v / 32768; O = v % 32768; break;
        case 5: v = ReadUInt32Ex(c.p); S = v / 8388608; O = v % 8388608; break;
        case 6: S = ReadWordEx(c.p); O = Read3BytesEx(c.p); break;
        default: break;
        }
        m_gpsSize = static_cast<uint16_t>(S);
        m_gpsOffset = O < INT32_MIN ? -1 : static_cast<int32_t>(O);
    }
    nRead = static_cast<uint32_t>(c.p - pElem);
    return true;
}

int CSingleGlyph::WriteSingleGlyph(CEnhanceBuf& oElems, const CSimpleGlyph& oComp, const CEnhanceBuf& oOut,
                                   uint32_t nStart, uint32_t& nWritten) const
{
    nWritten = 0;
    const uint32_t nAt = oElems.GetCount();
    const uint32_t S = oComp.m_GlyphData.m_nSize;
    const uint32_t O = static_cast<uint32_t>(oComp.m_nNewOffset);
    if (S > 0xFFFF || O > 0xFFFFFF || !m_ScalePosData.Write(oElems) || m_ScalePosData.m_nSize == 0)
        return PFR_ERR_GLYPH_STRING;
    bool ok = true;
    uint8_t nFormat = m_format;
    if (m_nPfrType == 0) {
        if (O > 0xFFFF)
            nFormat |= 0x80;
        if (S > 0xFF)
            nFormat |= 0x40;  // a component that grew past one size byte
        ok = ((nFormat & 0x40) ? oElems.AppendWord(static_cast<uint16_t>(S)) : oElems.AppendByte(static_cast<uint8_t>(S))) &&
             ((nFormat & 0x80) ? oElems.Append3Bytes(O) : oElems.AppendWord(static_cast<uint16_t>(O)));
    } else {
        // Shortest code first; the relative ones measure back from the element.
        const int64_t E = static_cast<uint32_t>(oOut.GetCount() - nStart + nAt);
        const int64_t back = E - static_cast<int64_t>(O);
        int code;
        if (back == S && S <= 0xFF) {
            code = 0;
            ok = oElems.AppendByte(static_cast<uint8_t>(S));
        } else if (back == S && S >= 256 && S <= 511) {
            code = 1;
            ok = oElems.AppendByte(static_cast<uint8_t>(S - 256));
        } else if (back == S) {
            code = 2;
            ok = oElems.AppendWord(static_cast<uint16_t>(S));
        } else if (S < 512 && back >= 0 && back < 32768) {
            code = 3;
            ok = oElems.Append3Bytes(S * 32768 + static_cast<uint32_t>(back));
        } else if (S < 512 && O < 32768) {
            code = 4;
            ok = oElems.Append3Bytes(S * 32768 + O);
        } else if (S < 512 && O < 8388608) {
            code = 5;
            ok = oElems.AppendDWord(S * 8388608u + O);
        } else {
            code = 6;
            ok = oElems.AppendWord(static_cast<uint16_t>(S)) && oElems.Append3Bytes(O);
        }
        nFormat = static_cast<uint8_t>(m_format % 6 + 6 * ((m_format / 6) % 6) + 36 * code);
    }
    if (!ok || !oElems.SetByte(nAt, nFormat))
        return PFR_ERR_GLYPH_STRING;
    nWritten = oElems.GetCount() - nAt;
    return 0;
}

int CCompoundGlyph::ReadCompoundGlyphElement(const uint8_t* pElem, const uint8_t* pLimit, const uint8_t* pSection,
                                             uint32_t nSection, int nCount, uint32_t& nElemBytes, uint32_t& nCompBytes)
{
    nElemBytes = nCompBytes = 0;
    if (!m_pSharedCompoundGlyphList)
        return PFR_ERR_GLYPH_STRING;
    const uint8_t* p = pElem;
    for (int i = 0; i < nCount; ++i) {
        CSingleGlyph elem(m_pfrType, m_bShortScaleFactors);
        uint32_t n = 0;
        if (!elem.ReadSingleGlyph(p, pSection, pLimit, n))
            return PFR_ERR_GLYPH_STRING;
        p += n;
        auto comp = std::make_unique<CSimpleGlyph>(m_pfrType, m_pPhysicalFont);
        comp->m_nOffset = elem.m_gpsOffset;
        if (elem.m_gpsOffset >= 0) {
            const uint32_t off = static_cast<uint32_t>(elem.m_gpsOffset);
            if (off > nSection || nSection - off < elem.m_gpsSize)
                return PFR_ERR_GLYPH_STRING;
            if (!comp->ReadGlyphProgString(pSection + off, elem.m_gpsSize))
                return PFR_ERR_GLYPH_STRING;
        }
        m_pSharedCompoundGlyphList->push_back(std::move(comp));
        elem.SetGlyphPos(m_pSharedCompoundGlyphList->size());
        nCompBytes += elem.m_gpsSize;
        m_CompoundGlyphs.push_back(std::move(elem));
    }
    nElemBytes = static_cast<uint32_t>(p - pElem);
    return 0;
}

int CCompoundGlyph::ReadGlyphProgString(const uint8_t* pString, const uint8_t* pSection, uint32_t nSection,
                                        uint16_t nSize, uint32_t& nCompRead)
{
    nCompRead = 0;
    m_CompoundGlyphs.clear();
    if (pString < pSection || static_cast<size_t>(pString - pSection) > nSection || nSize == 0 ||
        nSection - static_cast<uint32_t>(pString - pSection) < nSize)
        return PFR_ERR_GLYPH_STRING;
    const uint8_t* pLimit = pString + nSize;
    m_nGpsSize = nSize;
    const uint8_t* p = pString;
    m_format = ReadByteEx(p);
    if (m_format & 0x40) {
        uint32_t n = 0;
        int rc = m_GlyphExtraItem.ReadBlockExtraItem(p, static_cast<uint32_t>(pLimit - p), n);
        if (rc)
            return rc;
        p += n;
    }
    // The elements are read whatever the declared size; it only decides
    // which bytes after them the string carries along.
    uint32_t nElems = 0, nComps = 0;
    int rc = ReadCompoundGlyphElement(p, pSection + nSection, pSection, nSection, m_format & 63, nElems, nComps);
    if (rc)
        return rc;
    p += nElems;
    if (!m_AppendData.Read(p, p < pLimit ? static_cast<uint32_t>(pLimit - p) : 0))
        return PFR_ERR_GLYPH_STRING;
    m_nTotalCompSize = nComps;
    nCompRead = nComps;
    return 0;
}

int CCompoundGlyph::WriteBlockExtraItemToEnhanceBuf(CEnhanceBuf& oOut, const CExtraItem& oItem)
{
    uint32_t n = 0;
    return oItem.WriteBlockExtraItem(oOut, n);
}

size_t CCompoundGlyph::GetSharedGlyphPos(const CPfrSharedGlyphList& list, const CSimpleGlyph& oGlyph)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->m_GlyphData == oGlyph.m_GlyphData)
            return i + 1;
    return 0;
}

int CCompoundGlyph::WriteCompoundGlyphElement(CEnhanceBuf& oOut, uint32_t nStart, CEnhanceBuf& oElems,
                                              uint32_t& nCompWritten)
{
    nCompWritten = 0;
    if (!m_pSharedCompoundGlyphList)
        return PFR_ERR_GLYPH_STRING;
    auto& list = *m_pSharedCompoundGlyphList;
    for (const auto& elem : m_CompoundGlyphs)
        if (elem.m_pos == 0 || elem.m_pos > list.size())
            return PFR_ERR_GLYPH_STRING;
    // Each missing component goes out just before its element is written.
    // An element that measures back to its component is placed after every
    // component of the string, so it counts those still to come as written.
    for (size_t i = 0; i < m_CompoundGlyphs.size(); ++i) {
        const CSingleGlyph& elem = m_CompoundGlyphs[i];
        CSimpleGlyph& comp = *list[elem.m_pos - 1];
        if (!comp.m_bWritten) {
            comp.m_nNewOffset = static_cast<int32_t>(oOut.GetCount() - nStart);
            if (!comp.WriteGlyphProgString(oOut))
                return PFR_ERR_GLYPH_STRING;
            comp.m_bWritten = 1;
            nCompWritten += comp.m_GlyphData.m_nSize;
        }
        uint32_t nToCome = 0;
        for (size_t j = i + 1; j < m_CompoundGlyphs.size(); ++j) {
            const size_t pos = m_CompoundGlyphs[j].m_pos;
            bool bCounted = list[pos - 1]->m_bWritten != 0;
            for (size_t k = i + 1; k < j && !bCounted; ++k)
                bCounted = m_CompoundGlyphs[k].m_pos == pos;
            if (!bCounted)
                nToCome += list[pos - 1]->m_GlyphData.m_nSize;
        }
        uint32_t n = 0;
        int rc = elem.WriteSingleGlyph(oElems, comp, oOut, nStart - nToCome, n);
        if (rc)
            return rc;
    }
    return 0;
}

int CCompoundGlyph::WriteGlyphProgString(CEnhanceBuf& oOut, uint32_t nStart, uint32_t& nCompWritten, uint32_t& nOwnSize)
{
    nCompWritten = nOwnSize = 0;
    CEnhanceBuf elems(100, 32);
    if (!elems.AppendByte(m_format))
        return PFR_ERR_GLYPH_STRING;
    if (m_format & 0x40) {
        int rc = WriteBlockExtraItemToEnhanceBuf(elems, m_GlyphExtraItem);
        if (rc)
            return rc;
    }
    int rc = WriteCompoundGlyphElement(oOut, nStart, elems, nCompWritten);
    if (rc)
        return rc;
    if (!elems.AppendDataBlock(m_AppendData) || elems.GetCount() > 0xFFFF ||
        !oOut.AppendDataFromBuffer(elems.GetBuffer(), elems.GetCount()))
        return PFR_ERR_GLYPH_STRING;
    nOwnSize = elems.GetCount();
    return 0;
}
