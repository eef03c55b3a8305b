// Meeting tickets: the attributes of one user's admission to a meeting,
// enciphered and sealed into a Base64 text (version 1: AES-256-CBC with an
// MD5 digest inside; version 2: AES-256-CBC with its own IV, sealed by
// HMAC-SHA-256), and decoded back after checking the seal and the age.
#pragma once

#include <vector>

#include "crypto/CmBase64Algorithm.h"
#include "toolkit/CmDef.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmReferenceControl.h"

class CMediaConfEncrypt;

// Header and encrypted attributes of a ticket.
class CM_OS_EXPORT CAuthTicketFormat
{
public:
    CAuthTicketFormat();
    virtual ~CAuthTicketFormat();

    CAuthTicketFormat(const CAuthTicketFormat&) = delete;
    CAuthTicketFormat& operator=(const CAuthTicketFormat&) = delete;

    BYTE m_Version;
    DWORD m_strPrinterNameID;
    DWORD m_dwServiceID;
    DWORD m_dwLength;
    // m_dwLength bytes as carried in the ticket, then a 0 byte; owned.
    LPBYTE m_pEncryptedAttributes;
};
typedef CAuthTicketFormat* PAUTHTICKETFORMAT;

// The attributes. The four arrays belong to whoever filled them: the caller
// when encoding, the formatter after a decode; the destructor frees none.
// Decoded texts end in a 0 byte behind their length.
class CM_OS_EXPORT CAuthTicketAttributes
{
public:
    CAuthTicketAttributes();
    virtual ~CAuthTicketAttributes();

    CAuthTicketAttributes(const CAuthTicketAttributes&) = delete;
    CAuthTicketAttributes& operator=(const CAuthTicketAttributes&) = delete;

    DWORD m_pSerialNumber;
    DWORD m_dwMeetingPassLen;
    LPBYTE m_pMeetingpassword;
    // No decodable ticket carries licence information.
    DWORD m_dwLiceseInfoLen;
    LPBYTE m_pLicenseInfo;
    DWORD m_dwStartTime;
    DWORD m_dwMeetingNumber;
    DWORD m_dwConfID;
    DWORD m_dwSiteID;
    DWORD m_dwUserID;
    DWORD m_dwConferenceType;
    BYTE m_ClientType;
    // Issue time in seconds of the system clock, and the lifetime in seconds:
    // a ticket is accepted while now - m_dwTimeStamp <= 4 * m_dwLifeTime.
    DWORD m_dwTimeStamp;
    DWORD m_dwLifeTime;
    BYTE m_dwEncryption;
    BYTE m_HostIndicator;
    BYTE m_dwKDTUrlLen;
    LPBYTE m_pKDTUrl;
    DWORD m_uCodec;
    DWORD m_dwRandomLen;
    LPBYTE m_pRandomNum;
};
typedef CAuthTicketAttributes* PAUTHTICKETATTRIB;

// Confined to one thread at a time; GetVersion and GetTicketTrimLen may be
// called from any thread.
class CM_OS_EXPORT CMediaConfTicketFormat : public CCmReferenceControlT<CCmMutexNullSingleThread>
{
public:
    CMediaConfTicketFormat();
    ~CMediaConfTicketFormat() override;

    // Keys of both versions: version 1 from strConfigRN and the configured
    // built-in random-number text, version 2 from the URL-safe Base64
    // 32-byte shared key. CM_ERROR_NOT_INITIALIZED when there is no shared
    // key (the version-1 keys are set up all the same).
    CmResult Initialize(const char* strConfigRN, const char* strBase64SharedKey);

    // Version 2 makes a version-2 ticket (key version byte 3) with the 16-byte
    // IV given; any other version byte a version-1 ticket. The text is the
    // cipher's Base64 buffer: valid until the formatter's next Base64 work of
    // that version or its end.
    CmResult Encrypt(BYTE byVersion, DWORD dwPrinterNameID, DWORD dwServiceID, PAUTHTICKETATTRIB pAttrib,
                     LPBYTE& lpTicket, DWORD& dwTicketLen, LPBYTE lpIV, int iIVLength);
    CmResult EncryptV1(BYTE byVersion, DWORD dwPrinterNameID, DWORD dwServiceID, PAUTHTICKETATTRIB pAttrib,
                       LPBYTE& lpTicket, DWORD& dwTicketLen);
    CmResult EncryptV2(BYTE byVersion, DWORD dwPrinterNameID, DWORD dwServiceID, PAUTHTICKETATTRIB pAttrib,
                       LPBYTE& lpTicket, DWORD& dwTicketLen, LPBYTE lpIV, int iIVLength, BYTE byKeyVersion);

    // On success the out pointers address the formatter's own records, valid
    // until the next decode or its end; on failure they are left as they
    // were. An expired ticket gives CM_ERROR_INVALID_ARG.
    CmResult Decrypt(const char* strTicket, DWORD dwTicketLen, PAUTHTICKETFORMAT& pFormat,
                     PAUTHTICKETATTRIB& pAttrib);
    CmResult DecryptV1(const char* strTicket, DWORD dwTicketLen, PAUTHTICKETFORMAT& pFormat,
                       PAUTHTICKETATTRIB& pAttrib);
    CmResult DecryptV2(const char* strTicket, DWORD dwTicketLen, PAUTHTICKETFORMAT& pFormat,
                       PAUTHTICKETATTRIB& pAttrib);

    // The first byte of the decoded ticket.
    static CmResult GetVersion(const char* strTicket, DWORD dwTicketLen, BYTE& byVersion);
    // The length without a ".wav", ".smi", ".sa" or ".rm" suffix.
    static DWORD GetTicketTrimLen(const char* strTicket, DWORD dwTicketLen);

private:
    friend struct CMediaConfTicketFormatTestPeer;

    // Seconds of the clock the age check compares with.
    typedef DWORD (*PFN_NOW)();
    // The tests' clock hook: replaces the clock of the age check; null
    // restores the system clock.
    __attribute__((visibility("hidden"))) static void SetNowFunction(PFN_NOW pfnNow);

    // The attribute block of pAttrib, big-endian, appended to aOut.
    static CmResult WriteAttributes(PAUTHTICKETATTRIB pAttrib, std::vector<BYTE>& aOut);
    // Header, then the body, in standard Base64 through aCipher.
    static CmResult EncodeTicket(CMediaConfEncrypt* aCipher, BYTE byVersion, DWORD dwPrinterNameID,
                                 DWORD dwServiceID, const std::vector<BYTE>& aBody, LPBYTE& lpTicket,
                                 DWORD& dwTicketLen);
    // Decodes the trimmed text through aCipher and reads the header and the
    // encrypted attributes into m_pAuthTicketFormat.
    CmResult ReadHeader(CMediaConfEncrypt* aCipher, const char* aName, const char* strTicket, DWORD dwTicketLen,
                        BOOL bURLSafe);
    // Parses an attribute block from aData (the fixed fields, the age check,
    // then the random number) into a new m_pAuthTicketAttrib; aBlockLen
    // receives the bytes the block takes.
    CmResult ParseAttributes(const char* aName, const BYTE* aData, DWORD aLen, DWORD& aBlockLen);
    void FreeAttributes();

    PAUTHTICKETATTRIB m_pAuthTicketAttrib;
    PAUTHTICKETFORMAT m_pAuthTicketFormat;
    CMediaConfEncrypt* m_pEncrypt;
    CMediaConfEncrypt* m_pSecEncrypt;
};
