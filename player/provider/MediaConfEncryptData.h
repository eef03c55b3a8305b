// The older interface of the media payload and conference ciphers that
// libfeeder offers: SHA-1 (MD5 for the conference cipher) keys of version 1
// and no initialisation vector anywhere, so every AES operation runs from the
// configured default IV (RVN_CRYPTO_DEFAULT_IV). Each class keeps the older
// signatures in front of the crypto library's own cipher, under a name of
// this library's (CFeeder...) beside the crypto library's class it wraps.
#pragma once

#include "crypto/MediaConfEncrypt.h"
#include "crypto/NewMultMediaEncrypt.h"
#include "toolkit/CmDef.h"

namespace rvnfeeder {

class CM_OS_EXPORT CFeederNewMultMediaEncrypt
{
public:
    CFeederNewMultMediaEncrypt();
    virtual ~CFeederNewMultMediaEncrypt();

    CFeederNewMultMediaEncrypt(const CFeederNewMultMediaEncrypt&) = delete;
    CFeederNewMultMediaEncrypt& operator=(const CFeederNewMultMediaEncrypt&) = delete;

    // Key type 1 only: the first 16 bytes of SHA-1 over the random text and
    // the meeting number, conference id and site id (big-endian). Key type 0
    // and unknown types give 10001.
    CmResult Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN, DWORD dwConfID,
                        DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream, DWORD dwDefMemSize);
    CmResult InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber,
                       BOOL bStream, DWORD dwDefMemSize);
    CmResult InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize);

    CmResult MultiMediaDataEncrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen, DWORD dwEncryOffSet);
    CmResult MultiMediaDataDecrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen, DWORD dwDecryOffSet);
    CmResult Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength);
    CmResult Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength);
    CmResult CheckMemSize(DWORD dwInLen, LPBYTE& lpMem, DWORD& dwMemSize);

private:
    ::CNewMultMediaEncrypt m_Cipher;
};

// AES into the caller's buffer from the default IV.
class CM_OS_EXPORT IFeederExtAesCrypto
{
public:
    static CmResult CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                 LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream);
    static CmResult CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                    LPBYTE& lpOutData, int& iOutDataLength);
    static CmResult CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                     LPBYTE& lpOutData, int& iOutDataLength);
};

// AES into a new array (freed with IRiVirova::Free) from the default IV; algorithm
// type 0x200 is the only one.
class CM_OS_EXPORT CFeederDataCryptoHandler
{
public:
    static CmResult CryptoData(WORD nType, LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                               BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream);
};

// The conference cipher with MD5 keys of version 1 and standard Base64.
class CM_OS_EXPORT CFeederMediaConfEncrypt
{
public:
    CFeederMediaConfEncrypt();
    virtual ~CFeederMediaConfEncrypt();

    CFeederMediaConfEncrypt(const CFeederMediaConfEncrypt&) = delete;
    CFeederMediaConfEncrypt& operator=(const CFeederMediaConfEncrypt&) = delete;

    CmResult Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN, DWORD dwConfID,
                        DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream);
    CmResult Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData, DWORD& dwOutlength);
    CmResult Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength);
    CmResult Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength);

private:
    ::CMediaConfEncrypt m_Cipher;
};

}  // namespace rvnfeeder
