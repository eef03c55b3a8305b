// The KDOC header: the first record of every DKX document file and of the
// recorded new-document PDU, with its version tests, back-patched offsets,
// the title, description and author texts and the source document's type.
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/format/data/PDValueTypes.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

// "KDOC" as the little-endian 32-bit value whose bytes are 4B 44 4F 43.
constexpr uint32_t PD_KDOC_SIGNATURE = 0x434F444B;
// A new header's version.
constexpr uint8_t PD_KDOC_VERSION = 14;
// Cipher-flag bits of the three texts.
constexpr uint8_t PD_KDOC_CIPHER_TITLE = 0x02;
constexpr uint8_t PD_KDOC_CIPHER_DESCRIPTION = 0x04;
constexpr uint8_t PD_KDOC_CIPHER_AUTHOR = 0x08;

struct tagPDDocumentHeader {
    uint32_t Signature;
    uint8_t Version;
    uint16_t HeaderSize;
    uint32_t DocumentSize;
    tagPDTime TimeCreate;
    tagPDTime TimeLastChange;
    tagPDOsInfo SourceOsInfo;
    uint32_t Reserved1;
    uint32_t PageCount;
    int32_t PageTableOffset;
    int32_t SharingObjectOffset;
    int32_t AnnotationObjectOffset;
    int32_t LargeObjectOffset;
    uint32_t Reserved2;
    uint16_t TitleLength;
    int32_t TitleOffset;
    uint16_t DescriptionLength;
    int32_t DescriptionOffset;
    uint16_t AuthorLength;
    int32_t AuthorOffset;
    // Byte 0: the source document's version; byte 1: the application type.
    uint32_t Reserved3;
    uint8_t OriginalDocType[4];
};
typedef tagPDDocumentHeader PDDocumentHeader;

// How the session cipher reaches the header's texts (PDDocumentHeaderCrypto.cpp).
struct tagPDTextCipher {
    bool (*pfIsEnabled)();
    bool (*pfEncrypt)(unsigned char* pData, DWORD nDataLen, unsigned char*& pOut, DWORD& nOutLen);
    bool (*pfDecrypt)(unsigned char* pData, DWORD nDataLen, unsigned char*& pOut, DWORD& nOutLen);
    void (*pfFree)(unsigned char* pData);
};

class CPDDocumentHeader : public CPDObject {
public:
    CPDDocumentHeader();
    ~CPDDocumentHeader() override;
    CPDDocumentHeader(const CPDDocumentHeader&) = delete;
    // The fixed fields, the extra-data handle, the type text and copies of the texts.
    CPDDocumentHeader& operator=(const CPDDocumentHeader& other);

    // A new header with the fixed fields and copies of the texts; null when
    // it cannot be made.
    CPDDocumentHeader* Clone() const;

    void SetDocHeaderStruct(const tagPDDocumentHeader& struHeader) { m_struPDDocumentHeader = struHeader; }
    tagPDDocumentHeader* GetDocHeaderStruct() { return &m_struPDDocumentHeader; }

    uint32_t GetSignature() const { return m_struPDDocumentHeader.Signature; }
    void SetSignature(uint32_t n) { m_struPDDocumentHeader.Signature = n; }
    uint8_t GetVersion() const { return m_struPDDocumentHeader.Version; }
    void SetVersion(uint8_t n) { m_struPDDocumentHeader.Version = n; }
    uint16_t GetHeaderSize() const { return m_struPDDocumentHeader.HeaderSize; }
    uint32_t GetDocumentSize() const { return m_struPDDocumentHeader.DocumentSize; }
    void SetDocumentSize(uint32_t n) { m_struPDDocumentHeader.DocumentSize = n; }
    const tagPDTime& GetTimeCreate() const { return m_struPDDocumentHeader.TimeCreate; }
    void SetTimeCreate(const tagPDTime& t) { m_struPDDocumentHeader.TimeCreate = t; }
    const tagPDTime& GetTimeLastChange() const { return m_struPDDocumentHeader.TimeLastChange; }
    void SetTimeLastChange(const tagPDTime& t) { m_struPDDocumentHeader.TimeLastChange = t; }
    const tagPDOsInfo& GetSourceOsInfo() const { return m_struPDDocumentHeader.SourceOsInfo; }
    void SetSourceOsInfo(const tagPDOsInfo& o) { m_struPDDocumentHeader.SourceOsInfo = o; }
    uint32_t GetPageCount() const { return m_struPDDocumentHeader.PageCount; }
    void SetPageCount(uint32_t n) { m_struPDDocumentHeader.PageCount = n; }
    int32_t GetPageTableOffset() const { return m_struPDDocumentHeader.PageTableOffset; }
    void SetPageTableOffset(int32_t n) { m_struPDDocumentHeader.PageTableOffset = n; }
    int32_t GetSharingObjectOffset() const { return m_struPDDocumentHeader.SharingObjectOffset; }
    void SetSharingObjectOffset(int32_t n) { m_struPDDocumentHeader.SharingObjectOffset = n; }
    int32_t GetAnnotationObjectOffset() const { return m_struPDDocumentHeader.AnnotationObjectOffset; }
    void SetAnnotationObjectOffset(int32_t n) { m_struPDDocumentHeader.AnnotationObjectOffset = n; }
    int32_t GetLargeObjectOffset() const { return m_struPDDocumentHeader.LargeObjectOffset; }
    void SetLargeObjectOffset(int32_t n) { m_struPDDocumentHeader.LargeObjectOffset = n; }
    // The lengths are fields like the others; a text goes to a record with
    // its length, but never with more units than its array holds.
    uint16_t GetTitleLength() const { return m_struPDDocumentHeader.TitleLength; }
    void SetTitleLength(uint16_t n) { m_struPDDocumentHeader.TitleLength = n; }
    int32_t GetTitleOffset() const { return m_struPDDocumentHeader.TitleOffset; }
    void SetTitleOffset(int32_t n) { m_struPDDocumentHeader.TitleOffset = n; }
    uint16_t GetDescriptionLength() const { return m_struPDDocumentHeader.DescriptionLength; }
    void SetDescriptionLength(uint16_t n) { m_struPDDocumentHeader.DescriptionLength = n; }
    int32_t GetDescriptionOffset() const { return m_struPDDocumentHeader.DescriptionOffset; }
    void SetDescriptoinOffset(int32_t n) { m_struPDDocumentHeader.DescriptionOffset = n; }
    uint16_t GetAuthorLength() const { return m_struPDDocumentHeader.AuthorLength; }
    void SetAuthorLength(uint16_t n) { m_struPDDocumentHeader.AuthorLength = n; }
    int32_t GetAuthorOffset() const { return m_struPDDocumentHeader.AuthorOffset; }
    void SetAuthorOffset(int32_t n) { m_struPDDocumentHeader.AuthorOffset = n; }
    uint8_t GetOriginalDocVersion() const { return static_cast<uint8_t>(m_struPDDocumentHeader.Reserved3); }
    void SetOriginalDocVersion(uint8_t n)
    {
        m_struPDDocumentHeader.Reserved3 = (m_struPDDocumentHeader.Reserved3 & ~0xFFu) | n;
    }
    uint8_t GetDocAppType() const { return static_cast<uint8_t>(m_struPDDocumentHeader.Reserved3 >> 8); }
    void SetDocAppType(uint8_t n)
    {
        m_struPDDocumentHeader.Reserved3 = (m_struPDDocumentHeader.Reserved3 & ~0xFF00u) | (uint32_t(n) << 8);
    }
    // The source document's type as text ("DKX" for a document of our own).
    const wchar_t* GetOriginalDocType() const { return m_strDocTypeW.c_str(); }
    // Upper case; up to three of its letters go into the record. Null: "DKX".
    void SetOriginalDocType(const wchar_t* lpszType);

    // Texts are arrays of UTF-16 units, not terminated. A zero or negative
    // length (or null text) leaves none.
    void SetTitle(const uint16_t* pTitle, int16_t nLength);
    void SetDescription(const uint16_t* pDescription, uint16_t nLength);
    void SetAuthor(const uint16_t* pAuthor, uint16_t nLength);
    const uint16_t* GetTitle() const { return m_pTitle; }
    const uint16_t* GetDescription() const { return m_pDescription; }
    const uint16_t* GetAuthor() const { return m_pAuthor; }

    // The record body; nPageTableFieldPos receives the position of the
    // page-table field. False when a text cannot be written.
    bool Do_Write_Core(CPDArchive& arFile, int32_t& nPageTableFieldPos);
    // False when the archive ends inside the fixed part or a text.
    bool Do_Read_Core(CPDArchive& arFile);
    // The same with the texts that nFlag marks passed through the session cipher.
    bool Do_Encrypt_Core(CPDArchive& arFile, int32_t& nPageTableFieldPos, uint8_t nFlag);
    bool Do_Decrypt_Core(CPDArchive& arFile, uint8_t nFlag);

    // The whole record with the page-table offset and HeaderSize patched.
    // Refused (false, nothing written) when the record would pass 65535 bytes.
    bool SerializeToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy);
    bool EncryptToArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy, uint8_t nFlag);
    // The whole record, leaving the archive just past it. False (and the
    // header as it was) for another signature, a HeaderSize below the fixed
    // part, or a record the archive does not hold whole.
    bool SerializeFromArchive(CPDArchive& arFile, CPDDoc& oDoc);
    bool DecryptFromArchive(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nFlag);
    // Without a document: no extra data.
    bool ReadDocHeaderFromArchive(CPDArchive& arFile);

    // Bytes of the fixed part of a record of the version.
    static DWORD FixedSize(uint8_t nVersion);
    // Units of text i (title, description, author) that go with its
    // length: at most those its array holds.
    uint16_t TextUnits(int i) const;

    tagPDDocumentHeader m_struPDDocumentHeader;
    uint16_t* m_pTitle = nullptr;
    uint16_t* m_pDescription = nullptr;
    uint16_t* m_pAuthor = nullptr;
    // Units held by the title, description and author arrays.
    uint16_t m_anHeldUnits[3] = {};
    PDUTF16String m_strDocTypeW;

private:
    // One text as it goes to the record: the units held, or the cipher's bytes.
    struct TextOut {
        const uint16_t* pUnits = nullptr;
        unsigned char* pCipherBytes = nullptr;
        uint16_t nUnits = 0;
    };
    void PrepareTexts(TextOut aOut[3], const tagPDTextCipher* pCipher, uint8_t nFlag);
    static void ReleaseTexts(TextOut aOut[3], const tagPDTextCipher* pCipher);
    void WriteCore(CPDArchive& arFile, int32_t& nPageTableFieldPos, const TextOut aOut[3]);
    bool WriteBody(CPDArchive& arFile, int32_t& nPageTableFieldPos, const tagPDTextCipher* pCipher, uint8_t nFlag);
    // False when the archive does not hold the record whole (nothing is
    // taken) or when a text finds no memory (it is left empty, the texts
    // before it are read, those after it kept); bCipherFailed tells that a
    // marked text could not be deciphered (it is left empty too).
    bool ReadCore(CPDArchive& arFile, const tagPDTextCipher* pCipher, uint8_t nFlag, bool& bCipherFailed);
    bool WriteRecord(CPDArchive& arFile, CPDDoc& oDoc, uint8_t nWritePolicy, const tagPDTextCipher* pCipher,
                     uint8_t nFlag);
    bool ReadRecord(CPDArchive& arFile, CPDDoc* pDoc, const tagPDTextCipher* pCipher, uint8_t nFlag);
};
