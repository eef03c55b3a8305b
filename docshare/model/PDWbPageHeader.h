// The page header of a stored page: number, frame and bound, the slide
// transition with its sound, page flags, name and description, how the page
// body is stored and where, the links into the document file and the ids of
// the sharing tables the page's objects use; plain or with its texts passed
// through the session cipher.
#pragma once

#include "docshare/object/PDArray.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/object/PDResource.h"

#include <cstdint>

class CPDWbPage;

struct tagPDURect16 {
    uint16_t left;
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
};
typedef tagPDURect16 PDURect16;

struct tagPDTransition {
    uint8_t AdvanceMode;
    uint32_t AdvanceTime;
    uint8_t TransitionSpeed;
    uint16_t EntryEffect;
    uint8_t LoopSoundUntilNext;
    tagPDSoundEffect SoundEffect;
};
typedef tagPDTransition PDTransition;

struct tagPDPageHeader {
    uint16_t HeaderSize;
    uint32_t PageSize;
    uint16_t PageNo;
    tagPDURect16 PageFrame;
    tagPDURect16 PageBound;
    tagPDTransition PageTransition;
    uint32_t Reserved1;
    uint16_t PageNameLength;
    uint16_t PageNameOffset;
    uint16_t PageDescriptionLength;
    uint16_t PageDescriptionOffset;
    uint8_t CompressType;
    uint32_t RealPageSize;
    uint16_t RefSharingObjectTableIDLength;
    uint16_t RefSharingObjectTableIDOffset;
    int32_t NextPageOffset;
    int32_t LocalObjectOffset;
    int32_t AnnotationOffset;
    uint32_t Reserved2;
};
typedef tagPDPageHeader PDPageHeader;

// Page flags of Reserved1.
constexpr uint32_t PD_PAGE_TIMELINE = 0x01;
constexpr uint32_t PD_PAGE_ROTATE_90 = 0x02;
constexpr uint32_t PD_PAGE_ROTATE_180 = 0x04;
constexpr uint32_t PD_PAGE_ROTATE_270 = 0x08;
// Cipher-flag bits of the page texts.
constexpr uint8_t PD_PAGE_CIPHER_NAME = 0x02;
constexpr uint8_t PD_PAGE_CIPHER_DESCRIPTION = 0x04;
// A page name keeps at most this many UTF-16 units.
constexpr uint16_t PD_PAGE_NAME_MAX = 50;
// Bytes of the header before and after the transition.
constexpr uint16_t PD_PAGE_HEADER_HEAD = 24;
constexpr uint16_t PD_PAGE_HEADER_TAIL = 37;

extern const char kPDPageTransitionError[];
extern const char kPDPageHeaderEarlyError[];
extern const char kPDPageHeaderCoreError[];
extern const char kPDPageHeaderSizeError[];
extern const char kPDSoundEffectError[];

class CPDWbPageHeader;

// The transition of a page: its nine bytes in the page header's record and
// then the sound.
class CPDTransition : public CPDIDObject {
public:
    explicit CPDTransition(CPDWbPageHeader& oHeader);
    using CPDIDObject::Do_Read;
    using CPDIDObject::Do_Write;
    bool IntializeIDObject(CPDDoc& oDoc) override;
    bool Do_Read(CPDArchive& arFile, CPDDoc& oDoc, DWORD nObjectSize, IPDPageContext* pPage) override;
    bool Do_Write(CPDArchive& arFile, CPDDoc& oDoc) override;
    bool Do_Read_Early(CPDArchive& arFile) override;
    bool Do_Write_Early(CPDArchive& arFile) override;
    bool ReadCoreData_Early(CPDArchive& arFile);
    bool WriteCoreData_Early(CPDArchive& arFile);
    int WriteByReadSize(CPDArchive& arFile);

    CPDSoundEffect m_oSoundEffect;
    CPDWbPageHeader& m_oWbPageHeader;
};

class CPDWbPageHeader : public CPDObject {
public:
    CPDWbPageHeader();
    ~CPDWbPageHeader() override;
    CPDWbPageHeader(const CPDWbPageHeader&) = delete;
    CPDWbPageHeader& operator=(const CPDWbPageHeader&) = delete;

    const tagPDPageHeader& GetPDPageHeaderStru() const { return m_struPDPageHeader; }
    uint16_t GetHeaderSize() const { return m_struPDPageHeader.HeaderSize; }
    void SetHeaderSize(uint16_t n) { m_struPDPageHeader.HeaderSize = n; }
    uint32_t GetPageSize() const { return m_struPDPageHeader.PageSize; }
    void SetPageSize(uint32_t n) { m_struPDPageHeader.PageSize = n; }
    uint16_t GetPageNo() const { return m_struPDPageHeader.PageNo; }
    void SetPageNo(uint16_t n) { m_struPDPageHeader.PageNo = n; }
    const tagPDURect16& GetPageFrame() const { return m_struPDPageHeader.PageFrame; }
    void SetPageFrame(const tagPDURect16& rc) { m_struPDPageHeader.PageFrame = rc; }
    const tagPDURect16& GetPageBound() const { return m_struPDPageHeader.PageBound; }
    void SetPageBound(const tagPDURect16& rc) { m_struPDPageHeader.PageBound = rc; }
    tagPDTransition& GetPageTransition() { return m_struPDPageHeader.PageTransition; }
    void SetPageTransition(const tagPDTransition& t) { m_struPDPageHeader.PageTransition = t; }
    uint32_t GetReserved1() const { return m_struPDPageHeader.Reserved1; }
    void SetReserved1(uint32_t n) { m_struPDPageHeader.Reserved1 = n; }
    uint32_t GetReserved2() const { return m_struPDPageHeader.Reserved2; }
    void SetReserved2(uint32_t n) { m_struPDPageHeader.Reserved2 = n; }
    uint16_t GetPageNameLength() const { return m_struPDPageHeader.PageNameLength; }
    void SetPageNameLength(uint16_t n) { m_struPDPageHeader.PageNameLength = n; }
    uint16_t GetPageNameOffset() const { return m_struPDPageHeader.PageNameOffset; }
    void SetPageNameOffset(uint16_t n) { m_struPDPageHeader.PageNameOffset = n; }
    uint16_t GetPageDescriptionLength() const { return m_struPDPageHeader.PageDescriptionLength; }
    void SetPageDescriptionLength(uint16_t n) { m_struPDPageHeader.PageDescriptionLength = n; }
    uint16_t GetPageDescriptionOffset() const { return m_struPDPageHeader.PageDescriptionOffset; }
    void SetPageDescriptionOffset(uint16_t n) { m_struPDPageHeader.PageDescriptionOffset = n; }
    uint8_t GetCompressType() const { return m_struPDPageHeader.CompressType; }
    void SetCompressType(uint8_t n) { m_struPDPageHeader.CompressType = n; }
    uint32_t GetRealPageSize() const { return m_struPDPageHeader.RealPageSize; }
    void SetRealPageSize(uint32_t n) { m_struPDPageHeader.RealPageSize = n; }
    uint16_t GetRefSharingObjectTableIDLength() const { return m_struPDPageHeader.RefSharingObjectTableIDLength; }
    void SetRefSharingObjectTableIDLength(uint16_t n) { m_struPDPageHeader.RefSharingObjectTableIDLength = n; }
    uint16_t GetRefSharingObjectTableIDOffset() const { return m_struPDPageHeader.RefSharingObjectTableIDOffset; }
    void SetRefSharingObjectTableIDOffset(uint16_t n) { m_struPDPageHeader.RefSharingObjectTableIDOffset = n; }
    int32_t GetNextPageOffset() const { return m_struPDPageHeader.NextPageOffset; }
    void SetNextPageOffset(int32_t n) { m_struPDPageHeader.NextPageOffset = n; }
    int32_t GetLocalObjectOffset() const { return m_struPDPageHeader.LocalObjectOffset; }
    void SetLocalObjectOffset(int32_t n) { m_struPDPageHeader.LocalObjectOffset = n; }
    int32_t GetAnnotationOffset() const { return m_struPDPageHeader.AnnotationOffset; }
    void SetAnnotationOffset(int32_t n) { m_struPDPageHeader.AnnotationOffset = n; }

    uint16_t GetPageWidth() const;
    uint16_t GetPageHeight() const;
    bool GetTimeLineFlag() const { return (m_struPDPageHeader.Reserved1 & PD_PAGE_TIMELINE) != 0; }
    void SetTimeLineFlag(bool bSet);
    // 90, 180, 270 or 0.
    int GetDocumentRotationDegree() const;
    // Other values than 90, 180, 270 leave the page unrotated.
    void SetDocumentRotationDegree(int nDegree);

    // UTF-16 with a terminating 0; null when none.
    const uint16_t* GetPageName() const { return m_pPageName; }
    const uint16_t* GetPageDescription() const { return m_pPageDescription; }
    // Units of the name (0) or the description (1) that go with its
    // length: at most those its array holds.
    uint16_t TextUnits(int i) const;
    // The first 50 units, vertical tabs turned into carriage returns; null
    // or empty for none.
    void SetPageName(const uint16_t* lpszName);
    void SetPageDescription(const uint16_t* lpszDescription);

    int GetRefSharingObjectTableIDCount() const { return m_aRefSharingObjectTableID.GetCount(); }
    // 65535 beyond the count.
    uint16_t GetRefSharingObjectTableIDAt(int nIndex) const;
    bool IsRefSharingObjectTableID(uint16_t nID) const;
    void ClearAllRefSharingObjectTableID() { m_aRefSharingObjectTableID.RemoveAll(); }
    // Kept ascending; an id already held is refused.
    bool AddRefSharingObjectTableID(uint16_t nID);

    bool SerializeToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy);
    bool SerializeFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy);
    // The same with the texts nEncryptionFlag marks passed through the
    // session cipher (PDWbPageHeaderCrypto.cpp).
    bool EncryptToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy, uint8_t nEncryptionFlag);
    bool DecryptFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy, uint8_t nEncryptionFlag);

protected:
    bool WriteRecord(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy, const tagPDTextCipher* pCipher,
                     uint8_t nFlag);
    bool ReadRecord(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nReadPolicy, const tagPDTextCipher* pCipher,
                    uint8_t nFlag);
    void BindTransition(CPDDoc& oDoc);

public:
    CPDTransition m_oTransition;

protected:
    CPDDWordArray m_aRefSharingObjectTableID;
    tagPDPageHeader m_struPDPageHeader;
    uint16_t* m_pPageName = nullptr;
    uint16_t* m_pPageDescription = nullptr;
    // Units held by the name and description arrays.
    uint16_t m_anHeldUnits[2] = {};
};
