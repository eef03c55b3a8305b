// The conference cipher: AES (and, for the version-2 master key, HMAC) keys
// derived from a conference's key material, with MD5, HMAC-SHA-256 and
// Base64 (standard or URL-safe). The meeting tickets are built on it.
#pragma once

#include "crypto/CmBase64Algorithm.h"
#include "toolkit/CmDef.h"

// Every result lands in a buffer the object owns; it stays valid until the
// next call of the same operation or the object's end. A call that fails
// after releasing its previous result leaves its out pointer null. One object
// serves one thread at a time.
class CM_OS_EXPORT CMediaConfEncrypt
{
public:
    CMediaConfEncrypt();
    virtual ~CMediaConfEncrypt();

    CMediaConfEncrypt(const CMediaConfEncrypt&) = delete;
    CMediaConfEncrypt& operator=(const CMediaConfEncrypt&) = delete;

    // keyType 0 (master key): version 2 from the URL-safe Base64 shared key
    // of 32 bytes (AES-256 and HMAC keys), version 1 from the built-in and
    // the configured random-number texts (AES-256). keyType 1 (data key):
    // from the meeting key material of strConfigRN, version 2 AES-256,
    // version 1 AES-128. Other types and versions fail (CM_ERROR_FAILURE).
    CmResult Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN, DWORD dwConfID,
                        DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream, const char* strBase64SharedKey,
                        WORD wKeyVersion);
    // The older form, which libfeeder exports: MD5 keys of version 1, no
    // shared key.
    CmResult Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN, DWORD dwConfID,
                        DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream);
    // A null IV or a length of 0 keeps the stored one; only a 16-byte IV is
    // used by the cipher, otherwise the configured default IV.
    void SetIV(LPBYTE pIV, int IVLength);

    // Block mode zero-pads encryption to whole blocks and returns decrypted
    // blocks whole; stream mode keeps the length.
    CmResult Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength);
    CmResult Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength);
    // Inputs of 1 to 2,048 bytes.
    CmResult MD5(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData);
    CmResult HMacSha256(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData, int& dwOutDataLength);
    // bURLSafe equal to 1 selects "-" and "_" for "+" and "/"; "=" padding
    // stays in both alphabets.
    CmResult Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData, DWORD& dwOutlength,
                    BOOL bURLSafe);
    // The older form: the standard alphabet only.
    CmResult Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData, DWORD& dwOutlength);

private:
    CmResult InitMasterKeyV2(DWORD dwConfID, const char* strBase64SharedKey);
    CmResult InitMasterKeyV1(DWORD dwConfID, const char* strConfigRN, const char* strHardCodeRN);
    CmResult InitDataKey(DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber, const char* strConfigRN,
                         WORD wKeyVersion);
    // AES in the given direction into the given result buffer.
    CmResult Cipher(BOOL bEncrypt, LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpResult, LPBYTE& lpOutData,
                    DWORD& dwOutLength);

    LPBYTE m_pBase64Buffer;
    LPBYTE m_pDecryptBuffer;
    LPBYTE m_pEncryptBuffer;
    LPBYTE m_pEncryptkey;
    LPBYTE m_pMD5Buffer;
    LPBYTE m_pHMACBuffer;
    DWORD m_dwKeyLen;
    BOOL m_bStream;
    LPBYTE m_pIV;
    int32_t m_iIVLength;
    LPBYTE m_pHMACkey;
    DWORD m_dwHMACKeyLen;
};
