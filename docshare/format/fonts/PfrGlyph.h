// Glyph program strings of a PFR resource: simple strings carried as opaque
// bytes, compound strings parsed element by element so that their component
// offsets can be rewritten when a glyph section is laid out anew.
#pragma once

#include "docshare/format/fonts/PfrExtraItem.h"

#include <memory>
#include <vector>

class CPhysicalFont;
class CSimpleGlyph;

// The resource's simple glyphs; an element names its component by position,
// 1 for the first entry (0 names none).
typedef std::vector<std::unique_ptr<CSimpleGlyph>> CPfrSharedGlyphList;

// A glyph string, a compound element or a component that does not fit the
// glyph section or its string, or an offset that no element form can hold.
constexpr int PFR_ERR_GLYPH_STRING = 14;

class CGlyphProgString : public CPDObject {
public:
    // Reads the string of nSize bytes at pString inside the glyph section
    // pSection of nSection bytes; nCompRead gets the bytes of the components.
    virtual int ReadGlyphProgString(const uint8_t* pString, const uint8_t* pSection, uint32_t nSection, uint16_t nSize,
                                    uint32_t& nCompRead);
    // Appends the string (and the components it still needs) to oOut, whose
    // glyph section starts at nStart.
    virtual int WriteGlyphProgString(CEnhanceBuf& oOut, uint32_t nStart, uint32_t& nCompWritten, uint32_t& nOwnSize);

    void SetPfr(uint8_t nType) { m_pfrType = nType; }
    uint8_t GetPfr() const { return m_pfrType; }
    void SetPhysicalFont(CPhysicalFont* p) { m_pPhysicalFont = p; }
    CPhysicalFont* GetPhysicalFont() const { return m_pPhysicalFont; }
    void SetSharedCompoundGlyphList(CPfrSharedGlyphList* p) { m_pSharedCompoundGlyphList = p; }
    CPfrSharedGlyphList* GetSharedCompoundGlyphList() const { return m_pSharedCompoundGlyphList; }
    uint16_t GetGpsSize() const { return m_nGpsSize; }

    CPhysicalFont* m_pPhysicalFont = nullptr;
    CPfrSharedGlyphList* m_pSharedCompoundGlyphList = nullptr;
    uint8_t m_pfrType = 0xFF;
    uint16_t m_nGpsSize = 0;
    uint8_t m_format = 0;
    CExtraItem m_GlyphExtraItem;
    CDataBlock m_AppendData;
};

class CSimpleGlyph : public CGlyphProgString {
public:
    CSimpleGlyph() = default;
    CSimpleGlyph(uint8_t nType, CPhysicalFont* pFont)
    {
        m_pfrType = nType;
        m_pPhysicalFont = pFont;
    }
    using CGlyphProgString::ReadGlyphProgString;
    using CGlyphProgString::WriteGlyphProgString;
    bool ReadGlyphProgString(const uint8_t* p, uint32_t nSize)
    {
        m_nGPSSize = nSize;
        return m_GlyphData.Read(p, nSize);
    }
    bool WriteGlyphProgString(CEnhanceBuf& oOut) const { return m_GlyphData.Write(oOut); }

    int32_t m_nOffset = 0;
    int32_t m_nNewOffset = 0;
    uint8_t m_bWritten = 0;
    CDataBlock m_GlyphData;
    uint32_t m_nGPSSize = 0;
    uint32_t m_nExtraItemSize = 0;
};

// One element of a compound string.
class CSingleGlyph : public CPDObject {
public:
    CSingleGlyph(uint8_t nType, uint8_t bShortScaleFactors) : m_nPfrType(nType), m_shortScaleFactors(bShortScaleFactors) {}

    // Reads the element at pElem, which must end by pLimit; the component
    // offset is taken relative to pSection. False when the bytes run out.
    bool ReadSingleGlyph(const uint8_t* pElem, const uint8_t* pSection, const uint8_t* pLimit, uint32_t& nRead);
    // Writes the element for oComp's size and new offset into oElems. The
    // glyph section starts nStart bytes into oOut, less the bytes of the
    // components still to be appended before it, and the string of oElems
    // follows those in oOut.
    int WriteSingleGlyph(CEnhanceBuf& oElems, const CSimpleGlyph& oComp, const CEnhanceBuf& oOut, uint32_t nStart,
                         uint32_t& nWritten) const;
    // The length of a type 0 element's x and y position fields starting at p.
    static void SkipGpsArgs(const uint8_t* p, uint8_t nFormat, uint32_t& nLength);
    void SetGlyphPos(size_t nPos) { m_pos = nPos; }

    uint8_t m_format = 0;
    CDataBlock m_ScalePosData;
    uint16_t m_gpsSize = 0;
    int32_t m_gpsOffset = 0;
    uint8_t m_nPfrType = 0;
    uint8_t m_shortScaleFactors = 0;
    size_t m_pos = 0;
};

class CCompoundGlyph : public CGlyphProgString {
public:
    int ReadGlyphProgString(const uint8_t* pString, const uint8_t* pSection, uint32_t nSection, uint16_t nSize,
                            uint32_t& nCompRead) override;
    int WriteGlyphProgString(CEnhanceBuf& oOut, uint32_t nStart, uint32_t& nCompWritten, uint32_t& nOwnSize) override;

    int ReadCompoundGlyphElement(const uint8_t* pElem, const uint8_t* pLimit, const uint8_t* pSection, uint32_t nSection,
                                 int nCount, uint32_t& nElemBytes, uint32_t& nCompBytes);
    // Appends each missing component to oOut, then its element to oElems.
    int WriteCompoundGlyphElement(CEnhanceBuf& oOut, uint32_t nStart, CEnhanceBuf& oElems, uint32_t& nCompWritten);
    static int WriteBlockExtraItemToEnhanceBuf(CEnhanceBuf& oOut, const CExtraItem& oItem);
    static size_t GetSharedGlyphPos(const CPfrSharedGlyphList& list, const CSimpleGlyph& oGlyph);

    // Scale factors of one byte: type 2 resources with an outline resolution
    // below 256; the physical font sets it before reading.
    uint8_t m_bShortScaleFactors = 0;
    uint32_t m_nTotalCompSize = 0;
    std::vector<CSingleGlyph> m_CompoundGlyphs;
};
