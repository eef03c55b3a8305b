// Extra items of the PFR records (raw block items and the physical font's
// typed items: bitmap size table, font identifier, stem snap tables, kerning
// pairs and tracks), the simple glyph's secondary-stroke item, and the bitmap
// character tables of the strikes with their glyph bytes. Big-endian; every
// reader is given the bytes available and fails with its code rather than
// read past them.
#pragma once

#include "docshare/format/fonts/PfrBuffer.h"
#include "docshare/object/PDArray.h"

#include <memory>
#include <vector>

// The character codes a writer selects; null selects every character.
typedef CPDArrayBase<unsigned short, 16> CPfrCharArray;

// Failure codes of the extra items.
constexpr int PFR_ERR_EXTRA_ITEM = 8;
constexpr int PFR_ERR_SIMPLE_EXTRA_ITEM = 16;

inline bool PfrCharSelected(const CPfrCharArray* pArray, uint16_t nCode)
{
    return !pArray || pArray->GetIndex(nCode) >= 0;
}

class CSubExtraItem : public CPDObject {
public:
    uint8_t m_extraItemSize = 0;
    uint8_t m_extraItemType = 0;
};

// Any item held as its data bytes.
class CBlockSubExtraItem : public CSubExtraItem {
public:
    // Size, type and the data bytes; PFR_ERR_EXTRA_ITEM when they pass nAvail.
    int ReadBlockSubExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    int WriteBlockSubExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const;
    int WriteBlockSubExtraItemToEnhanceBuf(CEnhanceBuf& oOut) const
    {
        uint32_t n = 0;
        return WriteBlockSubExtraItem(oOut, n);
    }
    CDataBlock m_ItemData;
};

// A count byte and that many items: kept raw by the block reader, typed by
// the physical font's reader.
class CExtraItem : public CPDObject {
public:
    int ReadBlockExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    int WriteBlockExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const;
    uint8_t m_nExtraItems = 0;
    std::vector<std::unique_ptr<CSubExtraItem>> m_subitemList;
};

// Typed items 2 to 5 read and write exactly size + 2 bytes or fail with
// PFR_ERR_EXTRA_ITEM.
class CTypedSubExtraItem : public CSubExtraItem {
public:
    int ReadSubExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    int WriteSubExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const;

protected:
    // The data bytes after size and type; false when they do not fit.
    virtual bool ReadData(PfrCursor& c) = 0;
    virtual bool WriteData(CEnhanceBuf& oOut) const = 0;
};

class CPhysicalSubExtraItemType2 : public CTypedSubExtraItem {
public:
    // The identifier with its closing zero byte.
    std::vector<uint8_t> m_pFontStringID;

protected:
    bool ReadData(PfrCursor& c) override;
    bool WriteData(CEnhanceBuf& oOut) const override;
};

class CPhysicalSubExtraItemType3 : public CTypedSubExtraItem {
public:
    uint8_t m_format = 0;
    uint8_t m_nStemSnapsV = 0;
    uint8_t m_nStemSnapsH = 0;
    std::vector<int16_t> m_pStemSnapsV;
    std::vector<int16_t> m_pStemSnapsH;

protected:
    bool ReadData(PfrCursor& c) override;
    bool WriteData(CEnhanceBuf& oOut) const override;
};

struct PfrKernPair {
    uint16_t left;
    uint16_t right;
    int16_t adjustment;
};

class CPhysicalSubExtraItemType4 : public CTypedSubExtraItem {
public:
    uint8_t m_nKernPairs = 0;
    int16_t m_baseAdjustment = 0;
    uint8_t m_format = 0;
    std::vector<PfrKernPair> m_pairs;

protected:
    bool ReadData(PfrCursor& c) override;
    bool WriteData(CEnhanceBuf& oOut) const override;
};

struct PfrKernTrack {
    uint16_t degree;
    uint16_t minPointSize;
    int16_t minAdjustment;
    uint16_t maxPointSize;
    int16_t maxAdjustment;
};

class CPhysicalSubExtraItemType5 : public CTypedSubExtraItem {
public:
    uint8_t m_nKernTracks = 0;
    std::vector<PfrKernTrack> m_tracks;

protected:
    bool ReadData(PfrCursor& c) override;
    bool WriteData(CEnhanceBuf& oOut) const override;
};

// Secondary stroke coordinates of a simple glyph; failures give
// PFR_ERR_SIMPLE_EXTRA_ITEM.
class CSimpleCharExtraItemType1 : public CSubExtraItem {
public:
    int ReadSimpleCharExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    int WriteSimpleCharExtraItem(CEnhanceBuf& oOut, uint32_t& nWritten) const;
    int16_t m_nXorus = 0;
    int16_t m_nYorus = 0;
    std::vector<uint16_t> m_SecondaryControlledX;
    std::vector<uint16_t> m_SecondaryControlledY;
};

class CBctRecord : public CPDObject {
public:
    uint16_t m_charCode = 0;
    uint16_t m_gpsSize = 0;
    int32_t m_gpsOffset = 0;
    CDataBlock m_GlyphDataBlock;
};

// One strike's bitmap character table.
class CBct : public CPDObject {
public:
    int ReadTable(const uint8_t* p, uint32_t nAvail, uint16_t nCount, uint8_t nFormat, uint32_t& nRead);
    int WriteTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const;
    // Copies every record's bytes from the glyph section of nAvail bytes.
    int ReadBmpGlyphDataBlocks(const uint8_t* pSection, uint32_t nAvail, uint32_t& nRead);
    // Appends the selected records' bytes; each takes its offset from nStart.
    int WriteBmpGlyphDataBlocks(CEnhanceBuf& oOut, uint32_t nStart, const CPfrCharArray* pArray,
                                uint32_t& nWritten);

    uint8_t DynamicCharFormat(const CPfrCharArray* pArray) const;
    uint32_t DynamicTableSize(const CPfrCharArray* pArray) const;
    uint32_t DynamicRecordCount(const CPfrCharArray* pArray) const;
    uint32_t DynamicMaxOffsetOfAnyBmpGlyph(const CPfrCharArray* pArray) const;
    uint32_t DynamicMaxSizeOfAnyBmpGlyphDataBlock(const CPfrCharArray* pArray) const;

    uint16_t m_nBmapChars = 0;
    uint8_t m_charFormat = 0;
    std::vector<CBctRecord> m_bmpcharList;
};

// One strike record with its table.
class CExtraItemType1Bct : public CPDObject {
public:
    int Read(PfrCursor& c, uint8_t nSizeFormat, uint32_t& nBctSize);
    int Write(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nOffset, uint8_t nSizeFormat,
              uint32_t& nWritten) const;
    // The strike's table at its offset in the tables section of nAvail bytes.
    int ReadBmpCharTable(const uint8_t* pTables, uint32_t nAvail, uint32_t& nRead);
    int WriteBmpCharTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const;
    int ReadBmpCharGlyphData(const uint8_t* pSection, uint32_t nAvail, uint32_t& nRead)
    {
        return m_BctObj.ReadBmpGlyphDataBlocks(pSection, nAvail, nRead);
    }
    int WriteBmpCharGlyphData(CEnhanceBuf& oOut, uint32_t nStart, const CPfrCharArray* pArray, uint32_t& nWritten)
    {
        return m_BctObj.WriteBmpGlyphDataBlocks(oOut, nStart, pArray, nWritten);
    }
    uint8_t DynamicCharFormat(const CPfrCharArray* pArray) const { return m_BctObj.DynamicCharFormat(pArray); }

    uint16_t m_xppm = 0;
    uint16_t m_yppm = 0;
    uint8_t m_charFormat = 0;
    uint32_t m_bctSize = 0;
    int32_t m_bctOffset = 0;
    uint16_t m_nBmapChars = 0;
    CBct m_BctObj;
};

// The bitmap size table: the strikes and, after the physical font record,
// their tables and glyph bytes.
class CPhysicalSubExtraItemType1 : public CSubExtraItem {
public:
    int ReadSubExtraItem(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    // PFR_ERR_EXTRA_ITEM when the selected strikes outgrow the size byte.
    int WriteSubExtraItem(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const;
    int ReadBmpCharTable(const uint8_t* pTables, uint32_t nAvail, uint32_t& nRead);
    int WriteBmpCharTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const;
    int ReadBmpGlyphData(const uint8_t* pSection, uint32_t nAvail, uint32_t& nRead);
    int WriteBmpGlyphData(CEnhanceBuf& oOut, uint32_t nStart, const CPfrCharArray* pArray, uint32_t& nWritten);

    uint8_t DynamicSizeFormat(const CPfrCharArray* pArray) const;
    uint32_t DynamicTableCount(const CPfrCharArray* pArray) const;
    uint32_t DynamicMaxBctSize(const CPfrCharArray* pArray) const;

    uint32_t m_fontBctSize = 0;
    uint8_t m_sizeFormat = 0;
    uint8_t m_nBmpSizes = 0;
    std::vector<CExtraItemType1Bct> m_bctList;
};
