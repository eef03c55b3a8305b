// String objects, font descriptors, embedded fonts and font descriptions
// with their glyph subsets: the character and font data of text.
#pragma once

#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/object/PDArray.h"
#include "docshare/object/PDResource.h"

#include <cstdint>

struct tagPDStringObject {
    uint8_t Unicode;
    uint32_t Count;
};
typedef tagPDStringObject PDStringObject;

class CPDStringObject : public CPDCoreObject {
public:
    CPDStringObject();
    ~CPDStringObject() override;

    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override;
    DWORD GetSerializeSize() override { return m_dwStringBufferSize + 20; }
    bool Compare(CPDObject* pObject) override;

    const tagPDStringObject& GetPDStringObjectStru() const { return m_struPDStringObject; }
    void SetPDStringObjectStru(const tagPDStringObject& stru);
    // Copies nCharCount characters (2 bytes each for UTF-16) with a
    // terminator; Count is left as it is.
    void SetPDStringObjectExtraData(const void* pString, uint8_t bUnicode, uint32_t nCharCount);
    const unsigned char* GetStringData() const { return m_pStringData; }
    DWORD GetStringBufferSize() const { return m_dwStringBufferSize; }
    // The text as wide characters, kept after the first call; null for none.
    const wchar_t* GetPDString();

protected:
    void FreeData();
    // Bytes of the stored characters and terminator.
    uint64_t StoredSize() const;

    tagPDStringObject m_struPDStringObject = {0, 0};
    unsigned char* m_pStringData = nullptr;
    DWORD m_dwStringBufferSize = 0;
    PDUTF16String m_strWString;
};

struct tagPDFontDescriptor {
    int16_t Ascent;
    int16_t Descent;
    int16_t Height;
    uint8_t CharSet;
    int16_t Leading;
    int16_t AveCharWidth;
    int16_t RealAveCharWidth;
    int16_t MaxCharWidth;
    uint16_t Weight;
    uint8_t Style;
    int16_t Orientation;
    uint32_t FontName;
    uint32_t AliasFontName;
    uint8_t cGlyphIndex;
    int32_t ShadowID;
};
typedef tagPDFontDescriptor PDFontDescriptor;

class CPDFontDesc;

struct FontDescInfo_tag {
    CPDFontDesc* pDesc;
    uint32_t nID;
};

class CPDFontDescriptor : public CPDCoreObject {
public:
    CPDFontDescriptor();

    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override { return 1; }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    DWORD GetSerializeSize() override { return 52; }
    bool Compare(CPDObject* pObject) override;

    const tagPDFontDescriptor& GetPDFontDescriptorStru() const { return m_struPDFontDescriptor; }
    void SetPDFontDescriptorStru(const tagPDFontDescriptor& stru);
    // A new descriptor of the same document and record; null when it cannot
    // be made.
    CPDFontDescriptor* Clone();
    void SetFontDescInfo(FontDescInfo_tag* pInfo) { m_pFontDescInfo = pInfo; }
    FontDescInfo_tag* GetFontDescInfo() const { return m_pFontDescInfo; }
    void SetFontDesc(CPDFontDesc* pDesc) { m_pFontDesc = pDesc; }
    CPDFontDesc* GetFontDesc() const { return m_pFontDesc; }

protected:
    bool HasRealAveCharWidth() const;

    tagPDFontDescriptor m_struPDFontDescriptor;
    FontDescInfo_tag* m_pFontDescInfo = nullptr;
    CPDFontDesc* m_pFontDesc = nullptr;
};

struct tagPDFont {
    uint32_t Size;
    uint32_t FontDescID;
};
typedef tagPDFont PDFont;

class CPDFont : public CPDCoreObject {
public:
    CPDFont();
    ~CPDFont() override;

    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override { return m_nFontDataSize < 61440 ? 2 : 4; }
    DWORD GetSerializeSize() override { return m_nFontDataSize + 20; }
    bool Compare(CPDObject* pObject) override;

    const tagPDFont& GetPDFontStru() const { return m_struPDFont; }
    void SetPDFontStru(const tagPDFont& stru);
    void SetPDFontExtraData(const unsigned char* pFontData, uint32_t nSize);
    const unsigned char* GetFontData() const { return m_pFontData; }
    uint32_t GetFontDataSize() const { return m_nFontDataSize; }
    // Whether the font's description on the page uses a glyph of the list
    // (glyph 0 aside); a match ties the page to the description's table.
    bool IsFontReferenced(const CPDWordArray& aSubset2, IPDPageContext* pPage);

protected:
    tagPDFont m_struPDFont = {0, 0};
    unsigned char* m_pFontData = nullptr;
    uint32_t m_nFontDataSize = 0;
};

struct tagPDFontDesc {
    tagPDObjectHeader ObjectHeader;
    int32_t lfWeight;
    uint8_t tmCharSet;
    uint8_t cGlyphIndex;
};
typedef tagPDFontDesc PDFontDesc;

// A face name keeps at most this many characters.
constexpr size_t PD_FACE_NAME_MAX = 254;

class CPDFontDesc : public CPDCoreObject {
public:
    CPDFontDesc();
    ~CPDFontDesc() override;

    bool ReadCoreData_Early(CPDArchive& arFile) override;
    bool WriteCoreData_Early(CPDArchive& arFile) override;
    uint8_t GetSizeWidth() override { return 4ULL * m_Subset.GetCount() < 61440 ? 2 : 4; }
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    DWORD GetSerializeSize() override;
    bool Compare(CPDObject* pObject) override;

    const tagPDFontDesc& GetPDFontDescStru() const { return m_struPDFontDesc; }
    void SetPDFontDescStru(const tagPDFontDesc& stru);
    // Null does nothing; the 8-bit name keeps 254 bytes at most.
    void SetFaceName(const wchar_t* lpszFaceName);
    const PDUTF16String& GetFaceNameW() const { return m_strPlfFaceNameW; }
    const char* GetFaceName() const { return reinterpret_cast<const char*>(m_plfFaceName); }
    uint8_t GetFaceNameBufferSize() const { return m_nFaceNameBufferSize; }

    bool IsSameFont(CPDFontDesc* pDesc);
    bool IsSubsetOf(CPDFontDesc* pFatherDesc);
    bool MergeSubset(CPDFontDesc* pDesc);
    void AddSubset(const CPDWordArray& charArray);
    void SetSubset(const CPDWordArray& charArray);
    int GetExcludeSubset(CPDFontDesc* pDesc, CPDWordArray& aExclude);
    CPDWordArray& GetSubset() { return m_Subset; }
    CPDWordArray& GetSubset2() { return m_Subset2; }

protected:
    int DocVersion() const;
    void SetFaceNameBytes(const char* lpszName, size_t nLength);

    tagPDFontDesc m_struPDFontDesc;
    CPDWordArray m_Subset;
    CPDWordArray m_Subset2;
    unsigned char* m_plfFaceName = nullptr;
    uint8_t m_nFaceNameBufferSize = 0;
    PDUTF16String m_strPlfFaceNameW;
};
