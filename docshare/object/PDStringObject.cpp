#include "docshare/object/PDStringObject.h"

#include "docshare/object/PDDoc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The version of the object's document; the current one without a document.
int VersionOf(const CPDIDObject& oObject)
{
    CPDDoc* pDoc = oObject.GetPDDocument();
    return pDoc ? pDoc->GetVersion() : PD_CURRENT_LAYOUT_VERSION;
}

// Adds the code when the array does not hold it; a failed growth drops it.
void AddUnique(CPDWordArray& a, uint16_t nCode)
{
    if (a.GetIndex(nCode) < 0)
        a.Add(nCode);
}

// A subset of count × u16 codes, read only when the body holds them all.
bool ReadSubset(CPDArchive& ar, CPDWordArray& a)
{
    if (ar.Remaining() < 2)
        return false;
    uint16_t nCount = 0;
    ar >> nCount;
    if (ar.Remaining() < 2ULL * nCount)
        return false;
    for (uint16_t i = 0; i < nCount; ++i) {
        uint16_t nCode = 0;
        ar >> nCode;
        AddUnique(a, nCode);
    }
    return true;
}

void WriteSubset(CPDArchive& ar, const CPDWordArray& a)
{
    const int nCount = std::min(a.GetCount(), 0xFFFF);
    ar << static_cast<uint16_t>(nCount);
    for (int i = 0; i < nCount; ++i)
        ar << a[i];
}

// Sets the wide face name made by make; without memory for it, none.
template <typename Make>
void SetWideFaceName(PDUTF16String& strName, Make&& make) noexcept
{
    try {
        strName = make();
    } catch (const std::bad_alloc&) {
        strName.clear();
    }
}

}  // namespace

// ---- string objects ----

CPDStringObject::CPDStringObject()
{
    SetObjectType(48);
}

CPDStringObject::~CPDStringObject()
{
    FreeData();
}

void CPDStringObject::FreeData()
{
    PDFreeMem(m_pStringData);
    m_pStringData = nullptr;
    m_dwStringBufferSize = 0;
    m_strWString.clear();
}

uint64_t CPDStringObject::StoredSize() const
{
    const uint64_t n = m_struPDStringObject.Count;
    return m_struPDStringObject.Unicode == 1 ? 2 * n + 2 : n + 1;
}

uint8_t CPDStringObject::GetSizeWidth()
{
    const uint32_t n = m_struPDStringObject.Count;
    if ((m_struPDStringObject.Unicode == 0 && n < 200) || (m_struPDStringObject.Unicode == 1 && n < 100))
        return 1;
    return n < 5000 ? 2 : 4;
}

bool CPDStringObject::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 5)
        return false;
    ar >> m_struPDStringObject.Unicode >> m_struPDStringObject.Count;
    FreeData();
    if (m_struPDStringObject.Count == 0)
        return true;
    const uint64_t nSize = StoredSize();
    // The characters must be in the record before room is made for them.
    if (nSize > ar.Remaining())
        return false;
    m_pStringData = static_cast<unsigned char*>(PDAllocMem0(static_cast<DWORD>(nSize)));
    if (!m_pStringData) {
        // Without room the characters are passed over, so that the next
        // record is read where it starts.
        ar.PassOver(nSize);
        return true;
    }
    m_dwStringBufferSize = static_cast<DWORD>(nSize);
    ar.Read(m_pStringData, m_dwStringBufferSize);
    return true;
}

bool CPDStringObject::WriteCoreData_Early(CPDArchive& ar)
{
    ar << m_struPDStringObject.Unicode << m_struPDStringObject.Count;
    if (m_struPDStringObject.Count == 0)
        return true;
    const uint64_t nSize = StoredSize();
    const DWORD nHeld = static_cast<DWORD>(std::min<uint64_t>(nSize, m_dwStringBufferSize));
    if (nHeld > 0)
        ar.Write(m_pStringData, nHeld);
    // Characters that were never given are stored as zeros.
    static const unsigned char s_achZero[256] = {};
    for (uint64_t n = nHeld; n < nSize;) {
        const DWORD nPart = static_cast<DWORD>(std::min<uint64_t>(nSize - n, sizeof(s_achZero)));
        ar.Write(s_achZero, nPart);
        n += nPart;
    }
    return true;
}

void CPDStringObject::SetPDStringObjectStru(const tagPDStringObject& stru)
{
    m_struPDStringObject = stru;
    m_strWString.clear();
    SetObjectType(48);
}

void CPDStringObject::SetPDStringObjectExtraData(const void* pString, uint8_t bUnicode, uint32_t nCharCount)
{
    m_struPDStringObject.Unicode = bUnicode;
    FreeData();
    if (!pString || nCharCount == 0)
        return;
    const uint64_t nUnit = bUnicode ? 2 : 1;
    const uint64_t nSize = nUnit * nCharCount + nUnit;
    if (nSize > 0x7FFFFFFF)
        return;
    m_pStringData = static_cast<unsigned char*>(PDAllocMem0(static_cast<DWORD>(nSize)));
    if (!m_pStringData)
        return;
    std::memcpy(m_pStringData, pString, static_cast<size_t>(nSize - nUnit));
    m_dwStringBufferSize = static_cast<DWORD>(nSize);
}

const wchar_t* CPDStringObject::GetPDString()
{
    if (!m_strWString.empty())
        return m_strWString.c_str();
    if (m_struPDStringObject.Count == 0 || !m_pStringData)
        return nullptr;
    if (m_struPDStringObject.Unicode == 1) {
        const DWORD nUnits = std::min<DWORD>(m_struPDStringObject.Count, m_dwStringBufferSize / 2);
        std::vector<uint16_t> units(nUnits + 1, 0);
        for (DWORD i = 0; i < nUnits; ++i)
            units[i] = static_cast<uint16_t>(m_pStringData[2 * i] | (m_pStringData[2 * i + 1] << 8));
        m_strWString = PDUTF16String(units.data(), 0);
    } else {
        const DWORD nBytes = std::min<DWORD>(m_struPDStringObject.Count, m_dwStringBufferSize);
        m_strWString = PDUTF16String(std::string(reinterpret_cast<const char*>(m_pStringData), nBytes), 0);
    }
    return m_strWString.c_str();
}

bool CPDStringObject::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDStringObject*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDStringObject& a = m_struPDStringObject;
    const tagPDStringObject& b = pOther->m_struPDStringObject;
    if (a.Unicode != b.Unicode || a.Count != b.Count)
        return false;
    if (!m_pStringData || !pOther->m_pStringData)
        return !m_pStringData && !pOther->m_pStringData;
    const uint64_t nChars = (a.Unicode == 1 ? 2ULL : 1ULL) * a.Count;
    if (nChars > m_dwStringBufferSize || nChars > pOther->m_dwStringBufferSize)
        return m_dwStringBufferSize == pOther->m_dwStringBufferSize &&
               std::memcmp(m_pStringData, pOther->m_pStringData, m_dwStringBufferSize) == 0;
    return std::memcmp(m_pStringData, pOther->m_pStringData, static_cast<size_t>(nChars)) == 0;
}

// ---- font descriptors ----

CPDFontDescriptor::CPDFontDescriptor()
{
    std::memset(&m_struPDFontDescriptor, 0, sizeof(m_struPDFontDescriptor));
    m_struPDFontDescriptor.FontName = 0xFFFFFFFF;
    m_struPDFontDescriptor.AliasFontName = 0xFFFFFFFF;
    SetObjectType(36);
}

bool CPDFontDescriptor::HasRealAveCharWidth() const
{
    return VersionOf(*this) > 4;
}

bool CPDFontDescriptor::ReadCoreData_Early(CPDArchive& ar)
{
    const DWORD nCore = HasRealAveCharWidth() ? 28 : 26;
    if (ar.Remaining() < nCore)
        return false;
    tagPDFontDescriptor& d = m_struPDFontDescriptor;
    ar >> d.Ascent >> d.Descent >> d.Height >> d.CharSet >> d.Leading >> d.AveCharWidth;
    if (HasRealAveCharWidth())
        ar >> d.RealAveCharWidth;
    ar >> d.MaxCharWidth >> d.Weight >> d.Style >> d.Orientation >> d.AliasFontName >> d.FontName;
    return true;
}

bool CPDFontDescriptor::WriteCoreData_Early(CPDArchive& ar)
{
    const tagPDFontDescriptor& d = m_struPDFontDescriptor;
    ar << d.Ascent << d.Descent << d.Height << d.CharSet << d.Leading << d.AveCharWidth;
    if (HasRealAveCharWidth())
        ar << d.RealAveCharWidth;
    ar << d.MaxCharWidth << d.Weight << d.Style << d.Orientation << d.AliasFontName << d.FontName;
    return true;
}

bool CPDFontDescriptor::Do_Read_Early(CPDArchive& ar)
{
    if (!CPDCoreObject::Do_Read_Early(ar))
        return false;
    if (m_struPDFontDescriptor.FontName == 0)
        m_struPDFontDescriptor.FontName = m_struPDFontDescriptor.AliasFontName;
    return true;
}

bool CPDFontDescriptor::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) {
        if (!ReadCoreData_Early(body))
            return false;
        tagPDFontDescriptor& d = m_struPDFontDescriptor;
        if (body.Remaining() >= 1)
            body >> d.cGlyphIndex;
        // The id is taken only when all four of its bytes are in the body.
        d.ShadowID = -1;
        if (body.Remaining() >= 4)
            body >> d.ShadowID;
        if (d.FontName == 0)
            d.FontName = d.AliasFontName;
        return true;
    });
}

bool CPDFontDescriptor::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, GetSizeWidth());
    WriteCoreData_Early(arFile);
    arFile << m_struPDFontDescriptor.cGlyphIndex << m_struPDFontDescriptor.ShadowID;
    return true;
}

void CPDFontDescriptor::SetPDFontDescriptorStru(const tagPDFontDescriptor& stru)
{
    m_struPDFontDescriptor = stru;
    SetObjectType(36);
}

CPDFontDescriptor* CPDFontDescriptor::Clone()
{
    auto* pCopy = new (std::nothrow) CPDFontDescriptor;
    if (!pCopy)
        return nullptr;
    pCopy->SetPDDocument(GetPDDocument());
    pCopy->SetPDFontDescriptorStru(m_struPDFontDescriptor);
    return pCopy;
}

bool CPDFontDescriptor::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDFontDescriptor*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDFontDescriptor& a = m_struPDFontDescriptor;
    const tagPDFontDescriptor& b = pOther->m_struPDFontDescriptor;
    return a.Ascent == b.Ascent && a.Descent == b.Descent && a.Height == b.Height && a.CharSet == b.CharSet &&
           a.Leading == b.Leading && a.AveCharWidth == b.AveCharWidth && a.RealAveCharWidth == b.RealAveCharWidth &&
           a.MaxCharWidth == b.MaxCharWidth && a.Weight == b.Weight && a.Style == b.Style &&
           a.Orientation == b.Orientation && a.FontName == b.FontName && a.AliasFontName == b.AliasFontName &&
           a.cGlyphIndex == b.cGlyphIndex && a.ShadowID == b.ShadowID;
}

// ---- fonts ----

CPDFont::CPDFont()
{
    SetObjectType(37);
}

CPDFont::~CPDFont()
{
    PDFreeMem(m_pFontData);
}

bool CPDFont::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 8)
        return false;
    ar >> m_struPDFont.Size >> m_struPDFont.FontDescID;
    PDFreeMem(m_pFontData);
    m_pFontData = nullptr;
    m_nFontDataSize = 0;
    if (m_struPDFont.Size == 0)
        return true;
    // The font bytes must be in the record before room is made for them.
    if (m_struPDFont.Size > ar.Remaining())
        return false;
    m_pFontData = static_cast<unsigned char*>(PDAllocMem(m_struPDFont.Size));
    if (!m_pFontData) {
        ar.PassOver(m_struPDFont.Size);
        return true;
    }
    m_nFontDataSize = m_struPDFont.Size;
    ar.Read(m_pFontData, m_nFontDataSize);
    return true;
}

bool CPDFont::WriteCoreData_Early(CPDArchive& ar)
{
    // The size field names the bytes that follow it.
    const uint32_t nSize = m_pFontData ? m_nFontDataSize : 0;
    ar << nSize << m_struPDFont.FontDescID;
    if (nSize > 0)
        ar.Write(m_pFontData, nSize);
    return true;
}

void CPDFont::SetPDFontStru(const tagPDFont& stru)
{
    m_struPDFont = stru;
    SetObjectType(37);
}

void CPDFont::SetPDFontExtraData(const unsigned char* pFontData, uint32_t nSize)
{
    PDFreeMem(m_pFontData);
    m_pFontData = nullptr;
    if (!pFontData || nSize == 0) {
        m_nFontDataSize = 0;
        return;
    }
    m_pFontData = static_cast<unsigned char*>(PDAllocMem(nSize));
    if (!m_pFontData)
        return;
    std::memcpy(m_pFontData, pFontData, nSize);
    m_nFontDataSize = nSize;
}

bool CPDFont::IsFontReferenced(const CPDWordArray& aSubset2, IPDPageContext* pPage)
{
    if (aSubset2.GetCount() == 0 || !pPage)
        return false;
    auto* pDesc = dynamic_cast<CPDFontDesc*>(pPage->GetObjectByIDandType(m_struPDFont.FontDescID, 38));
    if (!pDesc || pDesc->GetSubset().GetCount() < 2)
        return false;
    const CPDWordArray& aSubset = pDesc->GetSubset();
    bool bFound = false;
    for (int i = 1; i < aSubset.GetCount() && !bFound; ++i)
        bFound = aSubset2.GetIndex(aSubset[i]) >= 0;
    if (!bFound)
        return false;
    pPage->AddRefSharingObjectTableID(static_cast<uint16_t>(CPDIDObject::GetObjectTableIndex(pDesc->GetObjectID())));
    return true;
}

bool CPDFont::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDFont*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    if (m_struPDFont.Size != pOther->m_struPDFont.Size || m_struPDFont.FontDescID != pOther->m_struPDFont.FontDescID ||
        m_nFontDataSize != pOther->m_nFontDataSize)
        return false;
    if (!m_pFontData || !pOther->m_pFontData)
        return !m_pFontData && !pOther->m_pFontData;
    return std::memcmp(m_pFontData, pOther->m_pFontData, m_nFontDataSize) == 0;
}

// ---- font descriptions ----

CPDFontDesc::CPDFontDesc()
{
    std::memset(&m_struPDFontDesc, 0, sizeof(m_struPDFontDesc));
    m_Subset.Add(0);
    m_Subset2.Add(0);
    SetObjectType(38);
}

CPDFontDesc::~CPDFontDesc()
{
    PDFreeMem(m_plfFaceName);
}

int CPDFontDesc::DocVersion() const
{
    return VersionOf(*this);
}

void CPDFontDesc::SetFaceNameBytes(const char* lpszName, size_t nLength)
{
    PDFreeMem(m_plfFaceName);
    m_plfFaceName = nullptr;
    m_nFaceNameBufferSize = 0;
    nLength = std::min(nLength, PD_FACE_NAME_MAX);
    m_plfFaceName = static_cast<unsigned char*>(PDAllocMem0(static_cast<DWORD>(nLength + 1)));
    if (!m_plfFaceName)
        return;
    std::memcpy(m_plfFaceName, lpszName, nLength);
    m_nFaceNameBufferSize = static_cast<uint8_t>(nLength + 1);
}

bool CPDFontDesc::ReadCoreData_Early(CPDArchive& ar)
{
    if (ar.Remaining() < 6)
        return false;
    uint8_t nNameSize = 0;
    ar >> m_struPDFontDesc.lfWeight >> m_struPDFontDesc.tmCharSet >> nNameSize;
    if (ar.Remaining() < nNameSize)
        return false;
    PDFreeMem(m_plfFaceName);
    m_plfFaceName = nullptr;
    m_nFaceNameBufferSize = 0;
    m_strPlfFaceNameW.clear();
    if (nNameSize > 0) {
        // One byte more than stored keeps the text terminated whatever it holds.
        m_plfFaceName = static_cast<unsigned char*>(PDAllocMem0(nNameSize + 1u));
        if (m_plfFaceName) {
            ar.Read(m_plfFaceName, nNameSize);
            m_nFaceNameBufferSize = nNameSize;
            SetWideFaceName(m_strPlfFaceNameW,
                            [this] { return PDUTF16String(reinterpret_cast<const char*>(m_plfFaceName), 0); });
        } else {
            ar.Seek(PDSEEK_CUR, nNameSize);
        }
    }
    if (!ReadSubset(ar, m_Subset))
        return false;
    if (DocVersion() <= 6 && !ReadSubset(ar, m_Subset2))
        return false;
    return true;
}

bool CPDFontDesc::WriteCoreData_Early(CPDArchive& ar)
{
    ar << m_struPDFontDesc.lfWeight << m_struPDFontDesc.tmCharSet << m_nFaceNameBufferSize;
    if (m_nFaceNameBufferSize > 0)
        ar.Write(m_plfFaceName, m_nFaceNameBufferSize);
    WriteSubset(ar, m_Subset);
    if (DocVersion() <= 6)
        WriteSubset(ar, m_Subset2);
    return true;
}

bool CPDFontDesc::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext*)
{
    return PDReadBoundedBody(arFile, nObjectSize, [this](CPDArchive& body) {
        if (!ReadCoreData_Early(body))
            return false;
        if (body.Remaining() >= 1)
            body >> m_struPDFontDesc.cGlyphIndex;
        if (body.Remaining() >= 4) {
            uint32_t nChars = 0;
            body >> nChars;
            // A count in the body names the wide face name, also an empty one.
            if (nChars == 0) {
                m_strPlfFaceNameW.clear();
                return true;
            }
            if (2ULL * nChars <= body.Remaining()) {
                SetWideFaceName(m_strPlfFaceNameW, [&body, nChars] {
                    std::vector<uint16_t> units;
                    units.reserve(nChars + 1);
                    for (uint32_t i = 0; i < nChars; ++i) {
                        uint16_t u = 0;
                        body >> u;
                        units.push_back(u);
                    }
                    units.push_back(0);
                    return PDUTF16String(units.data(), 0);
                });
                return true;
            }
        }
        SetWideFaceName(m_strPlfFaceNameW, [this] {
            return m_plfFaceName ? PDUTF16String(reinterpret_cast<const char*>(m_plfFaceName), 0) : PDUTF16String();
        });
        return true;
    });
}

bool CPDFontDesc::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, GetSizeWidth());
    WriteCoreData_Early(arFile);
    arFile << m_struPDFontDesc.cGlyphIndex;
    uint16_t* pUnits = m_strPlfFaceNameW.empty() ? nullptr : m_strPlfFaceNameW.toUTF16String();
    uint32_t nUnits = 0;
    while (pUnits && pUnits[nUnits])
        ++nUnits;
    arFile << nUnits;
    for (uint32_t i = 0; i < nUnits; ++i)
        arFile << pUnits[i];
    PDFreeMem(pUnits);
    return true;
}

DWORD CPDFontDesc::GetSerializeSize()
{
    return m_nFaceNameBufferSize + 2 * static_cast<DWORD>(m_strPlfFaceNameW.length()) + 36 +
           4 * static_cast<DWORD>(m_Subset.GetCount());
}

bool CPDFontDesc::Compare(CPDObject* pObject)
{
    auto* pOther = dynamic_cast<CPDFontDesc*>(pObject);
    if (!pOther || pOther->GetObjectType() != GetObjectType())
        return false;
    const tagPDFontDesc& a = m_struPDFontDesc;
    const tagPDFontDesc& b = pOther->m_struPDFontDesc;
    return a.lfWeight == b.lfWeight && a.tmCharSet == b.tmCharSet && a.cGlyphIndex == b.cGlyphIndex &&
           m_nFaceNameBufferSize == pOther->m_nFaceNameBufferSize && m_strPlfFaceNameW == pOther->m_strPlfFaceNameW &&
           m_Subset.Compare(pOther->m_Subset);
}

void CPDFontDesc::SetPDFontDescStru(const tagPDFontDesc& stru)
{
    m_struPDFontDesc = stru;
    std::memset(&m_struPDFontDesc.ObjectHeader, 0, sizeof(m_struPDFontDesc.ObjectHeader));
    SetObjectType(38);
}

void CPDFontDesc::SetFaceName(const wchar_t* lpszFaceName)
{
    if (!lpszFaceName)
        return;
    m_strPlfFaceNameW = PDUTF16String(lpszFaceName);
    // The stored sizes are one byte: the name is cut so they cannot wrap.
    if (m_strPlfFaceNameW.length() > PD_FACE_NAME_MAX)
        m_strPlfFaceNameW.resize(PD_FACE_NAME_MAX);
    const std::string strName = m_strPlfFaceNameW.toMutibyte(0);
    SetFaceNameBytes(strName.c_str(), strName.size());
}

bool CPDFontDesc::IsSameFont(CPDFontDesc* pDesc)
{
    return pDesc && m_struPDFontDesc.lfWeight == pDesc->m_struPDFontDesc.lfWeight &&
           m_struPDFontDesc.tmCharSet == pDesc->m_struPDFontDesc.tmCharSet &&
           m_strPlfFaceNameW == pDesc->m_strPlfFaceNameW &&
           m_struPDFontDesc.cGlyphIndex == pDesc->m_struPDFontDesc.cGlyphIndex;
}

void CPDFontDesc::AddSubset(const CPDWordArray& charArray)
{
    for (int i = 0; i < charArray.GetCount(); ++i)
        AddUnique(m_Subset, charArray[i]);
}

void CPDFontDesc::SetSubset(const CPDWordArray& charArray)
{
    m_Subset.RemoveAll();
    for (int i = 0; i < charArray.GetCount(); ++i)
        m_Subset.Add(charArray[i]);
}

bool CPDFontDesc::MergeSubset(CPDFontDesc* pDesc)
{
    if (!IsSameFont(pDesc))
        return false;
    AddSubset(pDesc->m_Subset);
    return true;
}

bool CPDFontDesc::IsSubsetOf(CPDFontDesc* pFatherDesc)
{
    if (!IsSameFont(pFatherDesc))
        return false;
    for (int i = 0; i < m_Subset.GetCount(); ++i) {
        if (pFatherDesc->m_Subset.GetIndex(m_Subset[i]) < 0)
            return false;
    }
    return true;
}

int CPDFontDesc::GetExcludeSubset(CPDFontDesc* pDesc, CPDWordArray& aExclude)
{
    if (!IsSameFont(pDesc))
        return 0;
    aExclude.RemoveAll();
    aExclude.Add(0);
    for (int i = 0; i < pDesc->m_Subset.GetCount(); ++i) {
        const uint16_t nCode = pDesc->m_Subset[i];
        if (m_Subset.GetIndex(nCode) < 0)
            AddUnique(aExclude, nCode);
    }
    return 1;
}
