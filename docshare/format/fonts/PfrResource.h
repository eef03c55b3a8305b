// A complete PFR font resource in memory: header, logical font directory and
// record, the physical font with its characters, bitmap tables and glyphs.
// Read from bytes of a known size, merged with the characters of another
// resource, and written with a freshly computed layout.
#pragma once

#include "docshare/format/fonts/PfrPhysicalFont.h"

#include <vector>

constexpr int PFR_ERR_NO_HEADER = 4;
constexpr int PFR_ERR_NO_LOGICAL_FONTS = 5;
constexpr int PFR_ERR_HEADER_SIZE = 12;
constexpr int PFR_ERR_LOGICAL_FONT = 13;
// Fewer than 11 bytes left where a resource header is sought.
constexpr int PFR_ERR_SHORT_BLOCK = 1;
// No resource header in a block, or strikes without their size table.
constexpr int PFR_ERR_NO_RESOURCE = 17;
// A section, the directory or the trailer lies outside the bytes given.
constexpr int PFR_ERR_OUTSIDE = 18;
// An extract record not followed by the separator.
constexpr int PFR_ERR_SEPARATOR = 19;

struct PfrHeader_tag {
    uint8_t m_HeaderFormat[8];
    uint8_t m_Version;
    uint16_t m_HeaderSize;
    uint16_t m_LogicalFontDirSize;
    int16_t m_OffsetToLogicalFontDir;
    uint16_t m_MaxSizeOfAnyLogicalFontRecord;
    uint32_t m_TotalSizeOfAllLogicalFontRecord;
    uint32_t m_OffsetToFirstLogicalFontRecord;
    uint32_t m_MaxSizeOfAnyPhysicalFontRecord;  // with the extra byte at 41
    uint32_t m_TotalSizeOfAllPhysicalFontRecords;
    uint32_t m_OffsetToFirstPhysicalFontRecord;
    uint16_t m_MaxSizeOfAnyGlyphProgramString;
    uint32_t m_TotalSizeOfAllGlyphProgramString;
    uint32_t m_OffsetToFirstGlyphProgramString;
    uint8_t m_MaxNumberOfBlueValues;
    uint8_t m_MaxNumberOfControlledXCoordinates;
    uint8_t m_MaxNumberOfControlledYCoordinates;
    uint8_t m_ExtraByteOfMaxPhysicalFontSize;
    uint8_t m_BitmapFlags;
    uint32_t m_MaxSizeOfAnyBitmapCharTable;
    uint32_t m_MaxSizeOfAnySetOfBitmapCharTables;
    uint32_t m_MaxSizeOfAnyPhysicalFont;
    uint16_t m_NumberOfPhysicalFontRecords;
    uint8_t m_MaxNumberOfStemSnapVValues;
    uint8_t m_MaxNumberOfStemSnapHValues;
    uint16_t m_MaxNumberOfCharsInAnyFont;
};

class CPfrHeader : public CPDObject {
public:
    CPfrHeader();
    // Reads the fields the version carries; PFR_ERR_NO_HEADER when the bytes
    // are too few or hold no header.
    int ReadHeader(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    // PFR_ERR_HEADER_SIZE unless exactly m_HeaderSize bytes were written.
    int WriteHeader(CEnhanceBuf& oOut, uint32_t& nWritten) const;
    // The resource type from the signature's digit.
    uint8_t GetPfrType() const { return static_cast<uint8_t>(m_PfrHeaderStruc.m_HeaderFormat[3] - '0'); }
    PfrHeader_tag m_PfrHeaderStruc;
};

class CLogicalFontDirRecord : public CPDObject {
public:
    uint16_t m_nLogicalFontIndex = 0;
    uint16_t m_nLogicalFontSize = 0;
    int32_t m_nLogicalFontOffset = 0;
};

class CLogicalFontDir : public CPDObject {
public:
    int ReadDir(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    bool WriteDir(CEnhanceBuf& oOut) const;
    uint32_t GetSize() const { return 2u + 5u * m_nLogicalFontNumbers; }
    uint16_t m_nLogicalFontNumbers = 0;
    std::vector<CLogicalFontDirRecord> m_RecordList;
};

class CLogicalFont : public CPDObject {
public:
    // nMaxPhysicalSize is the header's largest physical font record size: the
    // high byte of the record's size counts only above 65535.
    int ReadLogicalFont(const uint8_t* p, uint32_t nAvail, uint16_t nSize, uint32_t nMaxPhysicalSize, uint32_t& nRead);
    int WriteLogicalFont(CEnhanceBuf& oOut, uint32_t nMaxPhysicalSize, uint32_t& nWritten) const;
    void SetPhysicalFontSize(uint32_t n) { m_physicalFontSize = n; }

    uint16_t m_nLogFontSize = 0;
    int32_t m_matrix[4] = {0, 0, 0, 0};
    uint8_t m_format = 0;
    uint16_t m_strokeThickness = 0;
    uint32_t m_miterLimit = 0;
    uint16_t m_boldThickness = 0;
    std::unique_ptr<CExtraItem> m_pLogExtraItem;
    uint32_t m_physicalFontSize = 0;
    int32_t m_physicalFontOffset = 0;
};

class CPfr : public CPDObject {
public:
    CPfr();
    // Reads the whole file; a file that cannot be opened or read leaves an
    // empty resource (type 0xFF) that GetPfrType shows, and a resource that
    // fails part way keeps what was read.
    explicit CPfr(const char* pszPath);
    // The glyphs of the shared list go first, then the members.
    ~CPfr() override;
    CPfr(const CPfr&) = delete;
    CPfr& operator=(const CPfr&) = delete;

    // The resource at p within nAvail bytes; nRead is its size.
    int ReadContent(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    // Merges the characters of the resource at p (nAvail bytes) that this
    // one lacks. The array and the size are left alone.
    int MergeExtractData2(const uint8_t* p, uint32_t nAvail, const CPfrCharArray* pArray, uint32_t& nSize);
    int WriteContent(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten);
    // One extract record: the selected characters' records, bitmap tables
    // and glyphs in a compact form. nWritten is the growth of the output.
    int ExtractContent(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten);
    // Merges the outline characters of the extract record at p (nAvail
    // bytes) whose codes this resource lacks; nRead is the record's size.
    int MergeExtractData(const uint8_t* p, uint32_t nAvail, uint32_t& nRead);
    // The physical font's bitmap character tables (at the start of the
    // tables section) and bitmap glyph data (of the glyph section starting at
    // pSection, the output's position nStart) of every strike; 0 with 0
    // bytes when the font has no bitmap size table.
    int ReadBitmapCharTable(const uint8_t* pTables, uint32_t nAvail, uint32_t& nRead);
    int WriteBitmapCharTable(CEnhanceBuf& oOut, const CPfrCharArray* pArray, uint32_t& nWritten) const;
    int ReadBitmapCharGlyphProgString(const uint8_t* pSection, uint32_t nAvail, uint32_t& nRead);
    int WriteBitmapCharGlyphProgString(CEnhanceBuf& oOut, uint32_t nStart, const CPfrCharArray* pArray,
                                       uint32_t& nWritten);
    // The smallest useful selection: the first character's code, or none.
    void BuildSkelectonCharArray(CPfrCharArray& oArray) const;

    void SetPfrType(uint8_t n) { m_nPfrType = n; }
    uint8_t GetPfrType() const { return m_nPfrType; }
    // Looks for a resource header in nSize bytes: 0 with this resource's
    // type set from it and nAt its position, or PFR_ERR_NO_HEADER with both
    // left as they were.
    int FindHeader(const uint8_t* p, uint32_t nSize);
    // Marks every glyph of the shared list as not yet in the section being
    // written.
    void ResetSharedGlyphWrittenFlag();
    // The sum of the sizes of the shared list's glyphs.
    uint32_t GetTotalGPSSize() const;

    CPfrHeader m_PfrHeader;
    CLogicalFontDir m_LogicalFontDir;
    CLogicalFont m_LogicalFont;
    CPfrSharedGlyphList m_SharedCompoundGlyphList;
    CPhysicalFont m_PhysicalFont;
    uint8_t m_pTrailer[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t m_nPfrType = 0xFF;

private:
    int AdjustGlyphOffset(CEnhanceBuf& oGlyphs, const CPfrCharArray* pArray);
};
