// The KDOC header record: fields by version, texts at back-patched offsets,
// extra data of newer writers, and the signature and size checks of readers.
#include "docshare/model/PDDocumentHeader.h"

#include "docshare/object/PDDoc.h"
#include "docshare/model/PDUtil.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr DWORD kLargestHeader = 0xFFFF;

void WriteTime(CPDArchive& ar, const tagPDTime& t)
{
    ar << t.Second << t.Minute << t.Hour << t.Day << t.Month << t.Year;
}

void ReadTime(CPDArchive& ar, tagPDTime& t)
{
    ar >> t.Second >> t.Minute >> t.Hour >> t.Day >> t.Month >> t.Year;
}

uint16_t* NewUnits(int n)
{
    return static_cast<uint16_t*>(PDAllocMem0(static_cast<DWORD>(n + 1) * 2));
}

}  // namespace

CPDDocumentHeader::CPDDocumentHeader()
{
    std::memset(&m_struPDDocumentHeader, 0, sizeof(m_struPDDocumentHeader));
    tagPDDocumentHeader& h = m_struPDDocumentHeader;
    h.Signature = PD_KDOC_SIGNATURE;
    h.Version = PD_KDOC_VERSION;
    h.PageTableOffset = h.SharingObjectOffset = h.AnnotationObjectOffset = h.LargeObjectOffset = -1;
    h.TitleOffset = h.DescriptionOffset = h.AuthorOffset = -1;
}

CPDDocumentHeader::~CPDDocumentHeader()
{
    PDFreeMem(m_pTitle);
    PDFreeMem(m_pDescription);
    PDFreeMem(m_pAuthor);
}

CPDDocumentHeader& CPDDocumentHeader::operator=(const CPDDocumentHeader& other)
{
    if (this == &other)
        return *this;
    m_struPDDocumentHeader = other.m_struPDDocumentHeader;
    m_nAuxObjectDataID = other.m_nAuxObjectDataID;
    m_strDocTypeW = other.m_strDocTypeW;
    // The setters clear the lengths; the fixed fields name the source's.
    SetTitle(other.m_pTitle, static_cast<int16_t>(other.TextUnits(0)));
    SetDescription(other.m_pDescription, other.TextUnits(1));
    SetAuthor(other.m_pAuthor, other.TextUnits(2));
    return *this;
}

CPDDocumentHeader* CPDDocumentHeader::Clone() const
{
    auto* pClone = new (std::nothrow) CPDDocumentHeader;
    if (!pClone)
        return nullptr;
    pClone->SetDocHeaderStruct(m_struPDDocumentHeader);
    pClone->m_struPDDocumentHeader.TitleLength = 0;
    pClone->m_struPDDocumentHeader.DescriptionLength = 0;
    pClone->m_struPDDocumentHeader.AuthorLength = 0;
    if (m_pTitle)
        pClone->SetTitle(m_pTitle, static_cast<int16_t>(TextUnits(0)));
    if (m_pDescription)
        pClone->SetDescription(m_pDescription, TextUnits(1));
    if (m_pAuthor)
        pClone->SetAuthor(m_pAuthor, TextUnits(2));
    return pClone;
}

void CPDDocumentHeader::SetOriginalDocType(const wchar_t* lpszType)
{
    std::memset(m_struPDDocumentHeader.OriginalDocType, 0, 4);
    if (!lpszType) {
        m_strDocTypeW = L"DKX";
        std::memcpy(m_struPDDocumentHeader.OriginalDocType, "DKX", 3);
        return;
    }
    m_strDocTypeW = lpszType;
    m_strDocTypeW.ToUpper();
    for (size_t i = 0; i < 3 && i < m_strDocTypeW.size(); ++i)
        m_struPDDocumentHeader.OriginalDocType[i] = static_cast<uint8_t>(m_strDocTypeW[i]);
}

void CPDDocumentHeader::SetTitle(const uint16_t* pTitle, int16_t nLength)
{
    PDFreeMem(m_pTitle);
    m_pTitle = nullptr;
    m_anHeldUnits[0] = 0;
    m_struPDDocumentHeader.TitleLength = 0;
    if (!pTitle || nLength <= 0)
        return;
    m_pTitle = NewUnits(nLength);
    if (!m_pTitle)
        return;
    PDUnicodeStrNcopy(m_pTitle, pTitle, nLength);
    m_anHeldUnits[0] = static_cast<uint16_t>(nLength);
    m_struPDDocumentHeader.TitleLength = static_cast<uint16_t>(nLength);
}

void CPDDocumentHeader::SetDescription(const uint16_t* pDescription, uint16_t nLength)
{
    PDFreeMem(m_pDescription);
    m_pDescription = nullptr;
    m_anHeldUnits[1] = 0;
    m_struPDDocumentHeader.DescriptionLength = 0;
    if (!pDescription || nLength == 0)
        return;
    m_pDescription = NewUnits(nLength);
    if (!m_pDescription)
        return;
    PDUnicodeStrNcopy(m_pDescription, pDescription, nLength);
    m_anHeldUnits[1] = nLength;
    m_struPDDocumentHeader.DescriptionLength = nLength;
}

void CPDDocumentHeader::SetAuthor(const uint16_t* pAuthor, uint16_t nLength)
{
    PDFreeMem(m_pAuthor);
    m_pAuthor = nullptr;
    m_anHeldUnits[2] = 0;
    m_struPDDocumentHeader.AuthorLength = 0;
    if (!pAuthor || nLength == 0)
        return;
    m_pAuthor = NewUnits(nLength);
    if (!m_pAuthor)
        return;
    PDUnicodeStrNcopy(m_pAuthor, pAuthor, nLength);
    m_anHeldUnits[2] = nLength;
    m_struPDDocumentHeader.AuthorLength = nLength;
}

uint16_t CPDDocumentHeader::TextUnits(int i) const
{
    const uint16_t anLength[3] = {GetTitleLength(), GetDescriptionLength(), GetAuthorLength()};
    return std::min(anLength[i], m_anHeldUnits[i]);
}

DWORD CPDDocumentHeader::FixedSize(uint8_t nVersion)
{
    return 75 + (nVersion > 7 ? 4 : 0) + (nVersion > 5 ? 4 : 0);
}

void CPDDocumentHeader::PrepareTexts(TextOut aOut[3], const tagPDTextCipher* pCipher, uint8_t nFlag)
{
    const uint16_t* apText[3] = {m_pTitle, m_pDescription, m_pAuthor};
    const uint16_t anLength[3] = {TextUnits(0), TextUnits(1), TextUnits(2)};
    const uint8_t anBit[3] = {PD_KDOC_CIPHER_TITLE, PD_KDOC_CIPHER_DESCRIPTION, PD_KDOC_CIPHER_AUTHOR};
    const bool bCipher = pCipher && pCipher->pfIsEnabled();
    for (int i = 0; i < 3; ++i) {
        aOut[i] = TextOut();
        if (!apText[i] || anLength[i] == 0)
            continue;
        if (!bCipher || !(nFlag & anBit[i])) {
            aOut[i].pUnits = apText[i];
            aOut[i].nUnits = anLength[i];
            continue;
        }
        // The cipher takes the text as it stands in a record: UTF-16LE.
        const DWORD nBytes = DWORD(anLength[i]) * 2;
        auto* pPlain = static_cast<unsigned char*>(PDAllocMem(nBytes));
        if (!pPlain)
            continue;
        for (DWORD u = 0; u < anLength[i]; ++u) {
            pPlain[2 * u] = static_cast<unsigned char>(apText[i][u]);
            pPlain[2 * u + 1] = static_cast<unsigned char>(apText[i][u] >> 8);
        }
        unsigned char* pOut = nullptr;
        DWORD nOut = 0;
        const bool bDone = pCipher->pfEncrypt(pPlain, nBytes, pOut, nOut);
        PDFreeMem(pPlain);
        if (bDone && pOut && nOut / 2 > 0 && nOut / 2 <= 0xFFFF) {
            aOut[i].pCipherBytes = pOut;
            aOut[i].nUnits = static_cast<uint16_t>(nOut / 2);
        } else if (pOut) {
            pCipher->pfFree(pOut);
        }
    }
}

void CPDDocumentHeader::ReleaseTexts(TextOut aOut[3], const tagPDTextCipher* pCipher)
{
    for (int i = 0; i < 3; ++i) {
        if (aOut[i].pCipherBytes && pCipher)
            pCipher->pfFree(aOut[i].pCipherBytes);
        aOut[i] = TextOut();
    }
}

void CPDDocumentHeader::WriteCore(CPDArchive& ar, int32_t& nPageTableFieldPos, const TextOut aOut[3])
{
    tagPDDocumentHeader& h = m_struPDDocumentHeader;
    ar << h.Signature << h.Version << h.HeaderSize << h.DocumentSize;
    WriteTime(ar, h.TimeCreate);
    WriteTime(ar, h.TimeLastChange);
    ar << h.SourceOsInfo.OSMajorType << h.SourceOsInfo.OSMinorType << h.SourceOsInfo.OSVersion;
    ar << h.Reserved1 << h.PageCount;
    nPageTableFieldPos = ar.Tell();
    ar << h.PageTableOffset << h.SharingObjectOffset << h.AnnotationObjectOffset;
    if (h.Version > 7)
        ar << (h.Version > 13 ? h.LargeObjectOffset : int32_t(-1));
    ar << h.Reserved2;
    int32_t* apOffset[3] = {&h.TitleOffset, &h.DescriptionOffset, &h.AuthorOffset};
    int32_t anFieldPos[3];
    for (int i = 0; i < 3; ++i) {
        ar << aOut[i].nUnits;
        anFieldPos[i] = ar.Tell();
        ar << *apOffset[i];
    }
    ar << h.Reserved3;
    if (h.Version > 5)
        ar.Write(h.OriginalDocType, 4);
    for (int i = 0; i < 3; ++i) {
        if (aOut[i].nUnits == 0)
            continue;
        *apOffset[i] = ar.Tell();
        ar.Seek(PDSEEK_BEGIN, anFieldPos[i]);
        ar << *apOffset[i];
        ar.Seek(PDSEEK_BEGIN, *apOffset[i]);
        if (aOut[i].pCipherBytes) {
            ar.Write(aOut[i].pCipherBytes, DWORD(aOut[i].nUnits) * 2);
        } else {
            for (uint16_t u = 0; u < aOut[i].nUnits; ++u)
                ar << aOut[i].pUnits[u];
        }
    }
}

bool CPDDocumentHeader::WriteBody(CPDArchive& arFile, int32_t& nPageTableFieldPos, const tagPDTextCipher* pCipher,
                                  uint8_t nFlag)
{
    TextOut aOut[3];
    PrepareTexts(aOut, pCipher, nFlag);
    WriteCore(arFile, nPageTableFieldPos, aOut);
    ReleaseTexts(aOut, pCipher);
    return true;
}

bool CPDDocumentHeader::Do_Write_Core(CPDArchive& arFile, int32_t& nPageTableFieldPos)
{
    return WriteBody(arFile, nPageTableFieldPos, nullptr, 0);
}

bool CPDDocumentHeader::Do_Read_Core(CPDArchive& arFile)
{
    bool bCipherFailed = false;
    return ReadCore(arFile, nullptr, 0, bCipherFailed);
}

bool CPDDocumentHeader::ReadCore(CPDArchive& ar, const tagPDTextCipher* pCipher, uint8_t nFlag, bool& bCipherFailed)
{
    const int64_t nStart = ar.Tell();
    const int64_t nArchiveSize = ar.GetArchiveSize();
    tagPDDocumentHeader h = m_struPDDocumentHeader;
    if (ar.Remaining() < 5)
        return false;
    ar >> h.Signature >> h.Version;
    const DWORD nFixed = FixedSize(h.Version);
    if (ar.Remaining() < nFixed - 5)
        return false;
    ar >> h.HeaderSize >> h.DocumentSize;
    ReadTime(ar, h.TimeCreate);
    ReadTime(ar, h.TimeLastChange);
    ar >> h.SourceOsInfo.OSMajorType >> h.SourceOsInfo.OSMinorType >> h.SourceOsInfo.OSVersion;
    ar >> h.Reserved1 >> h.PageCount >> h.PageTableOffset >> h.SharingObjectOffset >> h.AnnotationObjectOffset;
    if (h.Version > 7) {
        int32_t nLarge = -1;
        ar >> nLarge;
        if (h.Version > 13)
            h.LargeObjectOffset = nLarge;
    }
    ar >> h.Reserved2;
    uint16_t anLength[3];
    int32_t anOffset[3];
    for (int i = 0; i < 3; ++i)
        ar >> anLength[i] >> anOffset[i];
    ar >> h.Reserved3;
    PDUTF16String strDocType = m_strDocTypeW;
    if (h.Version > 5) {
        ar.Read(h.OriginalDocType, 4);
        char achType[5] = {};
        std::memcpy(achType, h.OriginalDocType, 4);
        // The letters are ASCII; other bytes go through the default code page.
        strDocType = PDUTF16String(achType, 0);
        if (strDocType.empty()) {
            for (size_t i = 0; i < 4 && achType[i] && static_cast<unsigned char>(achType[i]) < 0x80; ++i)
                strDocType += static_cast<wchar_t>(achType[i]);
        }
    }
    if (h.HeaderSize < nFixed || nStart + h.HeaderSize > nArchiveSize)
        return false;
    // Texts must lie whole in the archive before anything is allocated.
    for (int i = 0; i < 3; ++i) {
        if (anLength[i] != 0 && anOffset[i] != -1 &&
            (anOffset[i] < 0 || int64_t(anOffset[i]) + 2 * int64_t(anLength[i]) > nArchiveSize))
            return false;
    }

    uint16_t** appText[3] = {&m_pTitle, &m_pDescription, &m_pAuthor};
    uint16_t* apCurrentLength[3] = {&m_struPDDocumentHeader.TitleLength, &m_struPDDocumentHeader.DescriptionLength,
                                    &m_struPDDocumentHeader.AuthorLength};
    uint16_t* apNewLength[3] = {&h.TitleLength, &h.DescriptionLength, &h.AuthorLength};
    int32_t* apNewOffset[3] = {&h.TitleOffset, &h.DescriptionOffset, &h.AuthorOffset};
    const int32_t* apCurrentOffset[3] = {&m_struPDDocumentHeader.TitleOffset, &m_struPDDocumentHeader.DescriptionOffset,
                                         &m_struPDDocumentHeader.AuthorOffset};
    const uint8_t anBit[3] = {PD_KDOC_CIPHER_TITLE, PD_KDOC_CIPHER_DESCRIPTION, PD_KDOC_CIPHER_AUTHOR};
    const bool bCipher = pCipher && pCipher->pfIsEnabled();
    uint16_t* apRead[3] = {};
    uint16_t anRead[3] = {};
    int64_t nEnd = ar.Tell();
    bool bNoMemory = false;
    // The text the cipher refuses, or that finds no memory, ends the reading:
    // it is left empty, those before it read and those after it as they are.
    int nRefused = 3;
    for (int i = 0; i < 3 && nRefused == 3; ++i) {
        *apNewOffset[i] = anOffset[i];
        if (anLength[i] == 0 || anOffset[i] == -1)
            continue;
        const DWORD nBytes = DWORD(anLength[i]) * 2;
        std::unique_ptr<unsigned char[]> pBytes(new (std::nothrow) unsigned char[nBytes + 2]);
        if (!pBytes) {
            bNoMemory = true;
            nRefused = i;
            break;
        }
        ar.Seek(PDSEEK_BEGIN, anOffset[i]);
        ar.Read(pBytes.get(), nBytes);
        nEnd = ar.Tell();
        const unsigned char* pPlain = pBytes.get();
        DWORD nPlain = nBytes;
        unsigned char* pOut = nullptr;
        if (bCipher && (nFlag & anBit[i])) {
            DWORD nOut = 0;
            if (!pCipher->pfDecrypt(pBytes.get(), nBytes, pOut, nOut) || !pOut) {
                bCipherFailed = true;
                nRefused = i;
                nPlain = 0;
            } else {
                // Less than a unit deciphered is an empty text.
                pPlain = pOut;
                nPlain = nOut;
            }
        }
        const int nUnits = static_cast<int>(std::min<DWORD>(nPlain / 2, 0xFFFF));
        if (nUnits > 0) {
            apRead[i] = NewUnits(nUnits);
            if (apRead[i]) {
                for (int u = 0; u < nUnits; ++u)
                    apRead[i][u] = static_cast<uint16_t>(pPlain[2 * u] | (pPlain[2 * u + 1] << 8));
                anRead[i] = static_cast<uint16_t>(nUnits);
            } else {
                bNoMemory = true;
                nRefused = i;
            }
        }
        if (pOut)
            pCipher->pfFree(pOut);
    }
    for (int i = 0; i < 3; ++i) {
        if (i > nRefused) {
            // Behind a refused text: the one held stays as it was.
            *apNewLength[i] = *apCurrentLength[i];
            *apNewOffset[i] = *apCurrentOffset[i];
            continue;
        }
        if (anLength[i] != 0 && anOffset[i] == -1) {
            // A text without a place is not read: the one held stays, with its length.
            *apNewLength[i] = *apCurrentLength[i];
            continue;
        }
        if (anLength[i] == 0) {
            // Only the texts read replace what is held; an empty one leaves
            // the held array with the record's length 0.
            *apNewLength[i] = 0;
            continue;
        }
        PDFreeMem(*appText[i]);
        *appText[i] = apRead[i];
        m_anHeldUnits[i] = anRead[i];
        *apNewLength[i] = anRead[i];
    }
    m_struPDDocumentHeader = h;
    m_strDocTypeW = strDocType;
    ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nEnd));
    return !bNoMemory;
}

bool CPDDocumentHeader::WriteRecord(CPDArchive& ar, CPDDoc& oDoc, uint8_t nWritePolicy,
                                    const tagPDTextCipher* pCipher, uint8_t nFlag)
{
    const bool bExtra =
        nWritePolicy == PD_POLICY_CURRENT || (nWritePolicy == PD_POLICY_DOCUMENT && oDoc.GetVersion() > 13);
    TextOut aOut[3];
    PrepareTexts(aOut, pCipher, nFlag);
    DWORD nTotal = FixedSize(GetVersion()) + (bExtra ? GetExtraSize(oDoc) : 0);
    for (const TextOut& t : aOut)
        nTotal += DWORD(t.nUnits) * 2;
    if (nTotal > kLargestHeader) {
        ReleaseTexts(aOut, pCipher);
        PDTraceError("CPDDocumentHeader::SerializeToArchive, the texts do not fit a 16-bit header size");
        return false;
    }
    const int32_t nStart = ar.Tell();
    int32_t nPageTableFieldPos = 0;
    WriteCore(ar, nPageTableFieldPos, aOut);
    ReleaseTexts(aOut, pCipher);
    if (bExtra)
        SerializeExtraToArchive(ar, oDoc);
    const int32_t nEnd = ar.Tell();
    tagPDDocumentHeader& h = m_struPDDocumentHeader;
    h.PageTableOffset = nEnd;
    ar.Seek(PDSEEK_BEGIN, nPageTableFieldPos);
    ar << h.PageTableOffset;
    ar.Seek(PDSEEK_BEGIN, nEnd);
    if (h.HeaderSize != static_cast<uint16_t>(nEnd - nStart)) {
        h.HeaderSize = static_cast<uint16_t>(nEnd - nStart);
        ar.Seek(PDSEEK_BEGIN, nStart);
        ar << h.Signature << h.Version << h.HeaderSize;
        ar.Seek(PDSEEK_BEGIN, nEnd);
    }
    return true;
}

bool CPDDocumentHeader::ReadRecord(CPDArchive& ar, CPDDoc* pDoc, const tagPDTextCipher* pCipher, uint8_t nFlag)
{
    const int32_t nStart = ar.Tell();
    if (ar.Remaining() < 4)
        return false;
    uint32_t nSignature = 0;
    ar >> nSignature;
    ar.Seek(PDSEEK_BEGIN, nStart);
    if (nSignature != PD_KDOC_SIGNATURE)
        return false;
    bool bCipherFailed = false;
    if (!ReadCore(ar, pCipher, nFlag, bCipherFailed)) {
        ar.Seek(PDSEEK_BEGIN, nStart);
        return false;
    }
    const int64_t nHeaderEnd = int64_t(nStart) + GetHeaderSize();
    if (GetVersion() > 13) {
        if (pDoc) {
            m_nAuxObjectDataID = PD_NO_OBJECT;
            const int64_t nPos = ar.Tell();
            if (nHeaderEnd > nPos)
                SerializeExtraFromArchive(ar, *pDoc, static_cast<DWORD>(nHeaderEnd - nPos));
        }
        ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nHeaderEnd));
    } else if (pDoc) {
        ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nHeaderEnd));
    }
    return true;
}

bool CPDDocumentHeader::SerializeToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy)
{
    return WriteRecord(arFile, oDoc, nWritePolicy, nullptr, 0);
}

bool CPDDocumentHeader::SerializeFromArchive(CPDArchive& arFile, CPDDoc& oDoc)
{
    return ReadRecord(arFile, &oDoc, nullptr, 0);
}

bool CPDDocumentHeader::ReadDocHeaderFromArchive(CPDArchive& arFile)
{
    return ReadRecord(arFile, nullptr, nullptr, 0);
}
