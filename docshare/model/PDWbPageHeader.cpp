#include "docshare/model/PDWbPageHeader.h"

#include "docshare/model/PDDocument.h"

#include <algorithm>
#include <cstring>

const char kPDPageTransitionError[] = "Read Transition of PageHeader error,or error data,must cancel the follow operation";
const char kPDPageHeaderEarlyError[] = "Read Page Header error by Early, must cancel the follow operation";
const char kPDPageHeaderCoreError[] = "Read Page Header::Do_Read_Core error by lastest, must cancel the follow operation";
const char kPDPageHeaderSizeError[] = "m_struPDPageHeader.HeaderSize error, must cancel the follow operation";
const char kPDSoundEffectError[] = "Read Soud effect of Transition data error,must cancel the follow operation";

namespace {

constexpr DWORD kTransitionBytes = 9;

void WriteRect(CPDArchiveWriter& ar, const tagPDURect16& rc)
{
    ar << rc.left << rc.top << rc.right << rc.bottom;
}

void ReadRect(CPDArchiveReader& ar, tagPDURect16& rc)
{
    ar >> rc.left >> rc.top >> rc.right >> rc.bottom;
}

// A copy of at most nMax units of the text, with a terminating 0; null for
// null or empty text or when it cannot be allocated.
uint16_t* CopyText(const uint16_t* lpszText, size_t nMax, uint16_t& nLength)
{
    nLength = 0;
    if (!lpszText)
        return nullptr;
    size_t n = 0;
    while (n < nMax && lpszText[n])
        ++n;
    if (n == 0)
        return nullptr;
    auto* p = static_cast<uint16_t*>(PDAllocMem(static_cast<DWORD>((n + 1) * 2)));
    if (!p)
        return nullptr;
    std::memcpy(p, lpszText, n * 2);
    p[n] = 0;
    nLength = static_cast<uint16_t>(n);
    return p;
}

// One text as it goes to the record: the units held, or the cipher's bytes.
struct PageTextOut {
    const uint16_t* pUnits = nullptr;
    unsigned char* pCipherBytes = nullptr;
    uint16_t nUnits = 0;
};

void PrepareText(PageTextOut& out, const uint16_t* pText, uint16_t nLength, const tagPDTextCipher* pCipher,
                 bool bCipher)
{
    out = PageTextOut();
    if (!pText || nLength == 0)
        return;
    if (!bCipher) {
        out.pUnits = pText;
        out.nUnits = nLength;
        return;
    }
    const DWORD nBytes = DWORD(nLength) * 2;
    auto* pPlain = static_cast<unsigned char*>(PDAllocMem(nBytes));
    if (!pPlain)
        return;
    for (DWORD u = 0; u < nLength; ++u) {
        pPlain[2 * u] = static_cast<unsigned char>(pText[u]);
        pPlain[2 * u + 1] = static_cast<unsigned char>(pText[u] >> 8);
    }
    unsigned char* pOut = nullptr;
    DWORD nOut = 0;
    const bool bDone = pCipher->pfEncrypt(pPlain, nBytes, pOut, nOut);
    PDFreeMem(pPlain);
    if (bDone && pOut && nOut / 2 > 0 && nOut / 2 <= 0xFFFF) {
        out.pCipherBytes = pOut;
        out.nUnits = static_cast<uint16_t>(nOut / 2);
    } else if (pOut) {
        pCipher->pfFree(pOut);
    }
}

void WriteText(CPDArchive& ar, const PageTextOut& out, uint16_t nUnits)
{
    if (out.pCipherBytes)
        ar.Write(out.pCipherBytes, DWORD(nUnits) * 2);
    else
        for (uint16_t u = 0; u < nUnits; ++u)
            ar << out.pUnits[u];
}

void PatchU16(CPDArchive& ar, int32_t nAt, uint16_t nValue)
{
    const int32_t nBack = ar.Tell();
    ar.Seek(PDSEEK_BEGIN, nAt);
    ar << nValue;
    ar.Seek(PDSEEK_BEGIN, nBack);
}

}  // namespace

CPDTransition::CPDTransition(CPDWbPageHeader& oHeader)
    : m_oSoundEffect(oHeader.GetPageTransition().SoundEffect), m_oWbPageHeader(oHeader)
{
    SetObjectType(0);
    SetObjectID(0);
}

bool CPDTransition::IntializeIDObject(CPDDoc& oDoc)
{
    m_oSoundEffect.SetPDDocument(&oDoc);
    return true;
}

bool CPDTransition::ReadCoreData_Early(CPDArchive& arFile)
{
    if (arFile.Remaining() < kTransitionBytes)
        return false;
    tagPDTransition& t = m_oWbPageHeader.GetPageTransition();
    CPDArchiveReader(arFile) >> t.AdvanceMode >> t.AdvanceTime >> t.TransitionSpeed >> t.EntryEffect >>
        t.LoopSoundUntilNext;
    return true;
}

bool CPDTransition::WriteCoreData_Early(CPDArchive& arFile)
{
    const tagPDTransition& t = m_oWbPageHeader.GetPageTransition();
    CPDArchiveWriter(arFile) << t.AdvanceMode << t.AdvanceTime << t.TransitionSpeed << t.EntryEffect
                             << t.LoopSoundUntilNext;
    return true;
}

bool CPDTransition::Do_Read_Early(CPDArchive& arFile)
{
    return ReadCoreData_Early(arFile) && m_oSoundEffect.Do_Read_Early(arFile);
}

bool CPDTransition::Do_Write_Early(CPDArchive& arFile)
{
    return WriteCoreData_Early(arFile) && m_oSoundEffect.Do_Write_Early(arFile);
}

bool CPDTransition::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext* pPage)
{
    return PDReadBoundedBody(arFile, nObjectSize, [&](CPDArchive& body) {
        if (!ReadCoreData_Early(body))
            return false;
        if (!m_oSoundEffect.SerializeFromArchive(body, PD_POLICY_CURRENT, pPage)) {
            PDTraceError(kPDSoundEffectError);
            return false;
        }
        return true;
    });
}

bool CPDTransition::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    SeekObjectHeader(arFile, 1);
    return WriteCoreData_Early(arFile) && m_oSoundEffect.SerializeToArchive(arFile, PD_POLICY_CURRENT);
}

int CPDTransition::WriteByReadSize(CPDArchive& arFile)
{
    return PDWriteRecordByReadSize(*this, arFile, [&] {
        WriteCoreData_Early(arFile);
        m_oSoundEffect.WriteByReadSize(arFile);
    });
}

CPDWbPageHeader::CPDWbPageHeader() : m_oTransition(*this)
{
    std::memset(&m_struPDPageHeader, 0, sizeof(m_struPDPageHeader));
    m_struPDPageHeader.PageNameOffset = 0xFFFF;
    m_struPDPageHeader.PageDescriptionOffset = 0xFFFF;
    m_struPDPageHeader.RefSharingObjectTableIDOffset = 0xFFFF;
    m_struPDPageHeader.NextPageOffset = -1;
    m_struPDPageHeader.LocalObjectOffset = -1;
    m_struPDPageHeader.AnnotationOffset = -1;
}

CPDWbPageHeader::~CPDWbPageHeader()
{
    PDFreeMem(m_pPageName);
    PDFreeMem(m_pPageDescription);
}

uint16_t CPDWbPageHeader::GetPageWidth() const
{
    return static_cast<uint16_t>(m_struPDPageHeader.PageFrame.right - m_struPDPageHeader.PageFrame.left);
}

uint16_t CPDWbPageHeader::GetPageHeight() const
{
    return static_cast<uint16_t>(m_struPDPageHeader.PageFrame.bottom - m_struPDPageHeader.PageFrame.top);
}

void CPDWbPageHeader::SetTimeLineFlag(bool bSet)
{
    if (bSet)
        m_struPDPageHeader.Reserved1 |= PD_PAGE_TIMELINE;
    else
        m_struPDPageHeader.Reserved1 &= ~PD_PAGE_TIMELINE;
}

int CPDWbPageHeader::GetDocumentRotationDegree() const
{
    const uint32_t n = m_struPDPageHeader.Reserved1;
    if (n & PD_PAGE_ROTATE_90)
        return 90;
    if (n & PD_PAGE_ROTATE_180)
        return 180;
    if (n & PD_PAGE_ROTATE_270)
        return 270;
    return 0;
}

void CPDWbPageHeader::SetDocumentRotationDegree(int nDegree)
{
    uint32_t& n = m_struPDPageHeader.Reserved1;
    n &= ~(PD_PAGE_ROTATE_90 | PD_PAGE_ROTATE_180 | PD_PAGE_ROTATE_270);
    if (nDegree == 90)
        n |= PD_PAGE_ROTATE_90;
    else if (nDegree == 180)
        n |= PD_PAGE_ROTATE_180;
    else if (nDegree == 270)
        n |= PD_PAGE_ROTATE_270;
}

void CPDWbPageHeader::SetPageName(const uint16_t* lpszName)
{
    PDFreeMem(m_pPageName);
    m_pPageName = CopyText(lpszName, PD_PAGE_NAME_MAX, m_struPDPageHeader.PageNameLength);
    m_anHeldUnits[0] = m_struPDPageHeader.PageNameLength;
    for (uint16_t i = 0; i < m_struPDPageHeader.PageNameLength; ++i) {
        if (m_pPageName[i] == 11)
            m_pPageName[i] = 13;
    }
}

void CPDWbPageHeader::SetPageDescription(const uint16_t* lpszDescription)
{
    PDFreeMem(m_pPageDescription);
    m_pPageDescription = CopyText(lpszDescription, 0xFFFF, m_struPDPageHeader.PageDescriptionLength);
    m_anHeldUnits[1] = m_struPDPageHeader.PageDescriptionLength;
}

uint16_t CPDWbPageHeader::TextUnits(int i) const
{
    const uint16_t anLength[2] = {m_struPDPageHeader.PageNameLength, m_struPDPageHeader.PageDescriptionLength};
    return std::min(anLength[i], m_anHeldUnits[i]);
}

uint16_t CPDWbPageHeader::GetRefSharingObjectTableIDAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_aRefSharingObjectTableID.GetCount())
        return 65535;
    return static_cast<uint16_t>(m_aRefSharingObjectTableID[nIndex]);
}

bool CPDWbPageHeader::IsRefSharingObjectTableID(uint16_t nID) const
{
    return m_aRefSharingObjectTableID.GetIndex(nID) >= 0;
}

bool CPDWbPageHeader::AddRefSharingObjectTableID(uint16_t nID)
{
    int i = 0;
    const int n = m_aRefSharingObjectTableID.GetCount();
    while (i < n && m_aRefSharingObjectTableID[i] < nID)
        ++i;
    if (i < n && m_aRefSharingObjectTableID[i] == nID)
        return false;
    return m_aRefSharingObjectTableID.InsertAt(i, nID) != 0;
}

void CPDWbPageHeader::BindTransition(CPDDoc& oDoc)
{
    if (!m_oTransition.GetPDDocument())
        m_oTransition.SetPDDocument(dynamic_cast<CPDDocument*>(&oDoc));
}

bool CPDWbPageHeader::SerializeToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy)
{
    return WriteRecord(arFile, oDoc, nWritePolicy, nullptr, 0);
}

bool CPDWbPageHeader::SerializeFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy)
{
    return ReadRecord(arFile, oDoc, nReadPolicy, nullptr, 0);
}

bool CPDWbPageHeader::WriteRecord(CPDArchive& ar, CPDDoc& oDoc, uint8_t nWritePolicy, const tagPDTextCipher* pCipher,
                                  uint8_t nFlag)
{
    tagPDPageHeader& h = m_struPDPageHeader;
    const bool bAsRead = nWritePolicy == PD_POLICY_CURRENT_AS_READ;
    const bool bEarly =
        bAsRead ? oDoc.GetVersion() < PD_CURRENT_LAYOUT_VERSION : CPDObjectHeader::IsEarlyLayout(oDoc, nWritePolicy);
    const int32_t nStart = ar.Tell();
    {
        CPDArchiveWriter fields(ar);
        fields << h.HeaderSize << h.PageSize << h.PageNo;
        WriteRect(fields, h.PageFrame);
        WriteRect(fields, h.PageBound);
    }
    BindTransition(oDoc);
    if (!bEarly && bAsRead)
        m_oTransition.WriteByReadSize(ar);
    else
        m_oTransition.SerializeToArchive(ar, bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT);

    const bool bCipher = pCipher && pCipher->pfIsEnabled();
    PageTextOut name;
    PageTextOut description;
    PrepareText(name, m_pPageName, TextUnits(0), pCipher, bCipher && (nFlag & PD_PAGE_CIPHER_NAME));
    PrepareText(description, m_pPageDescription, TextUnits(1), pCipher,
                bCipher && (nFlag & PD_PAGE_CIPHER_DESCRIPTION));

    // The header's length and its offsets are 16 bits: the id list, then
    // the description are cut to what fits.
    const int64_t nFixedEnd = int64_t(ar.Tell() - nStart) + PD_PAGE_HEADER_TAIL;
    const int64_t nExtra = bEarly ? 0 : GetExtraSize(oDoc);
    int64_t nRoom = 0xFFFF - nFixedEnd - nExtra - 2 * int64_t(name.nUnits);
    const int nIDs = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(GetRefSharingObjectTableIDCount(), nRoom / 2)));
    nRoom -= 2 * nIDs;
    uint16_t nDescription = description.nUnits;
    if (nDescription > std::max<int64_t>(0, nRoom / 2))
        nDescription = description.pCipherBytes ? 0 : static_cast<uint16_t>(std::max<int64_t>(0, nRoom / 2));

    if (nIDs == 0 && h.RefSharingObjectTableIDLength != 0) {
        h.RefSharingObjectTableIDLength = 0;
        h.RefSharingObjectTableIDOffset = 0xFFFF;
    }
    CPDArchiveWriter(ar) << h.Reserved1 << name.nUnits;
    const int32_t nNameOffsetAt = ar.Tell();
    CPDArchiveWriter(ar) << h.PageNameOffset << nDescription;
    const int32_t nDescriptionOffsetAt = ar.Tell();
    CPDArchiveWriter(ar) << h.PageDescriptionOffset << h.CompressType << h.RealPageSize;
    const int32_t nIDLengthAt = ar.Tell();
    CPDArchiveWriter(ar) << h.RefSharingObjectTableIDLength << h.RefSharingObjectTableIDOffset << h.NextPageOffset
                         << h.LocalObjectOffset;
    CPDArchiveWriter(ar) << h.AnnotationOffset << h.Reserved2;
    if (name.nUnits > 0) {
        h.PageNameOffset = static_cast<uint16_t>(ar.Tell() - nStart);
        PatchU16(ar, nNameOffsetAt, h.PageNameOffset);
        WriteText(ar, name, name.nUnits);
    }
    if (nDescription > 0) {
        h.PageDescriptionOffset = static_cast<uint16_t>(ar.Tell() - nStart);
        PatchU16(ar, nDescriptionOffsetAt, h.PageDescriptionOffset);
        WriteText(ar, description, nDescription);
    }
    if (pCipher) {
        if (name.pCipherBytes)
            pCipher->pfFree(name.pCipherBytes);
        if (description.pCipherBytes)
            pCipher->pfFree(description.pCipherBytes);
    }
    if (nIDs > 0) {
        h.RefSharingObjectTableIDLength = static_cast<uint16_t>(nIDs);
        h.RefSharingObjectTableIDOffset = static_cast<uint16_t>(ar.Tell() - nStart);
        PatchU16(ar, nIDLengthAt, h.RefSharingObjectTableIDLength);
        PatchU16(ar, nIDLengthAt + 2, h.RefSharingObjectTableIDOffset);
        for (int i = 0; i < nIDs; ++i)
            ar << static_cast<uint16_t>(m_aRefSharingObjectTableID[i]);
    }
    if (!bEarly && (!bAsRead || ar.Tell() - nStart < h.HeaderSize))
        SerializeExtraToArchive(ar, oDoc);
    const int32_t nEnd = ar.Tell();
    if (nEnd - nStart != h.HeaderSize && nEnd - nStart <= 0xFFFF) {
        h.HeaderSize = static_cast<uint16_t>(nEnd - nStart);
        PatchU16(ar, nStart, h.HeaderSize);
    }
    return true;
}

namespace {

// A text of nLength units at nStart + nOffset, deciphered when asked. False
// when it cannot be deciphered; pText stays null when it cannot be allocated.
bool ReadText(CPDArchive& ar, int64_t nAt, uint16_t nLength, const tagPDTextCipher* pCipher, bool bCipher,
              uint16_t*& pText, uint16_t& nTextLength)
{
    pText = nullptr;
    nTextLength = 0;
    const DWORD nBytes = DWORD(nLength) * 2;
    auto* pBytes = static_cast<unsigned char*>(PDAllocMem(nBytes + 2));
    if (!pBytes)
        return !bCipher;
    ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nAt));
    ar.Read(pBytes, nBytes);
    const unsigned char* pPlain = pBytes;
    DWORD nPlain = nBytes;
    unsigned char* pOut = nullptr;
    if (bCipher) {
        DWORD nOut = 0;
        if (!pCipher->pfDecrypt(pBytes, nBytes, pOut, nOut) || !pOut || nOut / 2 > 0xFFFF) {
            if (pOut)
                pCipher->pfFree(pOut);
            PDFreeMem(pBytes);
            return false;
        }
        pPlain = pOut;
        nPlain = nOut;
    }
    const DWORD nUnits = nPlain / 2;
    pText = static_cast<uint16_t*>(PDAllocMem((nUnits + 1) * 2));
    if (pText) {
        for (DWORD u = 0; u < nUnits; ++u)
            pText[u] = static_cast<uint16_t>(pPlain[2 * u] | (pPlain[2 * u + 1] << 8));
        pText[nUnits] = 0;
        nTextLength = static_cast<uint16_t>(nUnits);
    }
    if (pOut)
        pCipher->pfFree(pOut);
    PDFreeMem(pBytes);
    return true;
}

}  // namespace

bool CPDWbPageHeader::ReadRecord(CPDArchive& ar, CPDDoc& oDoc, uint8_t nReadPolicy, const tagPDTextCipher* pCipher,
                                 uint8_t nFlag)
{
    tagPDPageHeader& h = m_struPDPageHeader;
    const bool bEarly = CPDObjectHeader::IsEarlyLayout(oDoc, nReadPolicy);
    const char* lpszFailure = bEarly ? kPDPageHeaderEarlyError : kPDPageHeaderCoreError;
    const int64_t nStart = ar.Tell();
    const int64_t nSize = ar.GetArchiveSize();
    if (ar.Remaining() < PD_PAGE_HEADER_HEAD) {
        PDTraceError(lpszFailure);
        return false;
    }
    {
        CPDArchiveReader fields(ar);
        fields >> h.HeaderSize >> h.PageSize >> h.PageNo;
        ReadRect(fields, h.PageFrame);
        ReadRect(fields, h.PageBound);
    }
    BindTransition(oDoc);
    if (!m_oTransition.SerializeFromArchive(ar, bEarly ? PD_POLICY_EARLY : PD_POLICY_CURRENT, nullptr)) {
        PDTraceError(kPDPageTransitionError);
        PDTraceError(lpszFailure);
        return false;
    }
    if (ar.Remaining() < PD_PAGE_HEADER_TAIL) {
        PDTraceError(lpszFailure);
        return false;
    }
    CPDArchiveReader(ar) >> h.Reserved1 >> h.PageNameLength >> h.PageNameOffset >> h.PageDescriptionLength >>
        h.PageDescriptionOffset >> h.CompressType >> h.RealPageSize >> h.RefSharingObjectTableIDLength >>
        h.RefSharingObjectTableIDOffset >> h.NextPageOffset >> h.LocalObjectOffset >> h.AnnotationOffset >>
        h.Reserved2;

    // Every variable part must lie whole in the archive before anything is
    // allocated for it.
    const auto fits = [&](uint16_t nLength, uint16_t nOffset) {
        return nLength == 0 || nOffset == 0xFFFF || nStart + nOffset + 2 * int64_t(nLength) <= nSize;
    };
    if (!fits(h.PageNameLength, h.PageNameOffset) || !fits(h.PageDescriptionLength, h.PageDescriptionOffset) ||
        !fits(h.RefSharingObjectTableIDLength, h.RefSharingObjectTableIDOffset)) {
        PDTraceError(lpszFailure);
        return false;
    }
    const bool bCipher = pCipher && pCipher->pfIsEnabled();
    uint16_t** appText[2] = {&m_pPageName, &m_pPageDescription};
    uint16_t* apLength[2] = {&h.PageNameLength, &h.PageDescriptionLength};
    const uint16_t anOffset[2] = {h.PageNameOffset, h.PageDescriptionOffset};
    const uint8_t anBit[2] = {PD_PAGE_CIPHER_NAME, PD_PAGE_CIPHER_DESCRIPTION};
    for (int i = 0; i < 2; ++i) {
        if (*apLength[i] == 0 || anOffset[i] == 0xFFFF)
            continue;
        PDFreeMem(*appText[i]);
        if (!ReadText(ar, nStart + anOffset[i], *apLength[i], pCipher, bCipher && (nFlag & anBit[i]), *appText[i],
                      *apLength[i])) {
            m_anHeldUnits[i] = 0;
            PDTraceError(lpszFailure);
            return false;
        }
        m_anHeldUnits[i] = *apLength[i];
    }
    if (h.RefSharingObjectTableIDLength != 0 && h.RefSharingObjectTableIDOffset != 0xFFFF) {
        ClearAllRefSharingObjectTableID();
        ar.Seek(PDSEEK_BEGIN, static_cast<int32_t>(nStart + h.RefSharingObjectTableIDOffset));
        for (uint16_t i = 0; i < h.RefSharingObjectTableIDLength; ++i) {
            uint16_t nID = 0;
            ar >> nID;
            AddRefSharingObjectTableID(nID);
        }
    }
    if (bEarly)
        return true;
    const int64_t nRemain = nStart + h.HeaderSize - ar.Tell();
    if (nRemain < 0 || nRemain > ar.Remaining()) {
        PDTraceError(kPDPageHeaderSizeError);
        return false;
    }
    if (nRemain > 0)
        SerializeExtraFromArchive(ar, oDoc, static_cast<DWORD>(nRemain));
    return true;
}
