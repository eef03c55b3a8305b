// The physical font record of a PFR resource: metrics, hinting values, extra
// items and the character records that point at the glyph strings; reading,
// writing for a selection of characters, and merging another font's
// characters.
#pragma once

#include "docshare/format/fonts/PfrGlyph.h"

#include <memory>
#include <vector>

class CLogicalFont;
class CPhysicalFont;

// Physical font format flags.
constexpr uint8_t PFR_PF_2BYTE_CODE = 0x02;
constexpr uint8_t PFR_PF_SET_WIDTHS = 0x04;
constexpr uint8_t PFR_PF_ASCII = 0x08;
constexpr uint8_t PFR_PF_2BYTE_SIZE = 0x10;
constexpr uint8_t PFR_PF_3BYTE_OFFSET = 0x20;
constexpr uint8_t PFR_PF_CODE_AS_ASCII = 0x40;
constexpr uint8_t PFR_PF_EXTRA_ITEMS = 0x80;

// A record, a count or a glyph offset that does not fit the bytes given.
constexpr int PFR_ERR_PHYSICAL_FONT = 15;

class CPhysicalCharTableRecord : public CPDObject {
public:
    CPhysicalCharTableRecord(uint8_t nType, CPhysicalFont* pFont) : m_pPhysicalFont(pFont), m_nPfrType(nType) {}

    // One record in its type's layout; false when the bytes run out.
    bool ReadCharRecord(PfrCursor& c, uint8_t nFontFormat, uint16_t nStandardSetWidth, uint32_t& nRead);
    int WriteCharRecord(CEnhanceBuf& oOut, uint8_t nFontFormat, uint32_t& nWritten);
    int ReadCharGlyphString(const uint8_t* pSection, uint32_t nSection, uint32_t& nRead);
    int WriteCharGlyphString(CEnhanceBuf& oOut, uint32_t nStart, uint32_t& nWritten);
    uint8_t DynamicCharFormat() const;

    void SetPfrType(uint8_t n) { m_nPfrType = n; }
    uint8_t GetPfrType() const { return m_nPfrType; }
    void SetPhysicalFont(CPhysicalFont* p) { m_pPhysicalFont = p; }
    void SetSharedCompoundGlyphList(CPfrSharedGlyphList* p) { m_pSharedCompoundGlyphList = p; }

    uint16_t m_charCode = 0;
    uint16_t m_setWidth = 0;
    uint16_t m_asciiCode = 0;
    uint16_t m_gpsSize = 0;
    int32_t m_gpsOffset = 0;
    uint8_t m_charFormat = 0;
    uint8_t m_fontFormat = 0;
    // Owned when compound; a simple glyph belongs to the shared list.
    CGlyphProgString* m_pGlyphData = nullptr;
    std::unique_ptr<CCompoundGlyph> m_pCompound;
    uint8_t m_bIsCompountGPS = 0;
    CPhysicalFont* m_pPhysicalFont = nullptr;
    CPfrSharedGlyphList* m_pSharedCompoundGlyphList = nullptr;
    uint8_t m_nPfrType = 0;
};

typedef std::vector<std::unique_ptr<CPhysicalCharTableRecord>> CPfrCharList;

class CPhysicalFont : public CPDObject {
public:
    int ReadPhysicalFont(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    int WritePhysicalFont(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten);
    int MergedPhysicalFont(CPhysicalFont& oOther);
    // Moves the other list's records whose codes are new into m_charList;
    // the rest go to pNotTaken. bRunningSizes keeps the merged glyph sizes.
    void MergeCharList2(CPfrCharList& oOther, CPfrCharList& oNotTaken) { MergeList(oOther, oNotTaken, true); }
    void MergeCharList(CPfrCharList& oOther, CPfrCharList& oNotTaken) { MergeList(oOther, oNotTaken, false); }
    int ReadCharSet(PfrCursor& c, uint16_t nCount, CPfrCharList& oDest, uint8_t nFontFormat, uint32_t& nRead);
    int WriteCharSet(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint8_t nFontFormat, uint16_t& nRecords,
                     uint32_t& nWritten);
    uint8_t DynamicFormat(const CPfrCharArray* pArray) const;
    uint32_t DynamicMaxOffsetOfAnyCharGlyphData(const CPfrCharArray* pArray) const;
    int DynamicPhysicalFontSize(const CPfrCharArray* pArray, uint32_t& nSize);
    uint32_t DynamicMaxBctSize(const CPfrCharArray* pArray) const;
    int ReadPhysicalExtraItem(PfrCursor& c, uint32_t& nRead);
    int WritePhysicalExtraItem(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten);
    bool DoesThisCharExists(uint16_t nCode) const;
    bool DoesBitmapExists() const { return m_pBctIndexTable && m_pBctIndexTable->m_nBmpSizes > 0; }

    CPhysicalSubExtraItemType1* GetBctIndexTable() const { return m_pBctIndexTable; }
    uint16_t GetOutlineResolution() const { return m_OutlineResolution; }
    void SetLogicalFont(CLogicalFont* p) { m_pLogicalFont = p; }
    CLogicalFont* GetLogicalFont() const { return m_pLogicalFont; }
    void SetPfrType(uint8_t n) { m_pfrType = n; }
    uint8_t GetpfrType() const { return m_pfrType; }
    void SetSharedCompoundGlyphList(CPfrSharedGlyphList* p) { m_pSharedCompoundGlyphList = p; }
    CPfrSharedGlyphList* GetSharedCompoundGlyphList() const { return m_pSharedCompoundGlyphList; }

    CPfrCharList m_charList;
    uint16_t m_PhysicalFontNumber = 0;
    uint16_t m_OutlineResolution = 0;
    uint16_t m_MetricsResolution = 0;
    int16_t m_xmin = 0, m_ymin = 0, m_xmax = 0, m_ymax = 0;
    uint8_t m_format = 0;
    int16_t m_standardSetWidth = 0;
    // The extra items in file order, typed items 1 to 5 or raw blocks; null
    // when the record has none.
    std::unique_ptr<CExtraItem> m_pPhysicalExtraItem;
    CPhysicalSubExtraItemType1* m_pBctIndexTable = nullptr;
    std::unique_ptr<CDataBlock> m_pAuxData;
    uint8_t m_nBlueValues = 0;
    std::vector<uint16_t> m_pBlueValues;
    uint8_t m_blueFuzzValue = 0;
    uint8_t m_blueScale = 0;
    uint16_t m_standardVStrokeWeight = 0;
    uint16_t m_standardHStrokeWeight = 0;
    uint16_t m_nCharacters = 0;
    uint8_t m_pfrType = 0xFF;
    CLogicalFont* m_pLogicalFont = nullptr;
    CPfrSharedGlyphList* m_pSharedCompoundGlyphList = nullptr;
    uint32_t m_MaxSizeOfMergedGPS = 0;
    uint32_t m_TotalSizeOfMergedGPS = 0;
    uint32_t m_WriteMaxNumOfCharInAnyFont = 0;

private:
    void MergeList(CPfrCharList& oOther, CPfrCharList& oNotTaken, bool bRunningSizes);
};
