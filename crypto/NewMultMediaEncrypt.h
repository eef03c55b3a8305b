// The media payload cipher: a per-meeting AES key derived from the meeting's
// key description (or given directly), and per-payload encryption and
// decryption that leave a caller-chosen header in clear.
#pragma once

#include "crypto/CmBase64Algorithm.h"
#include "toolkit/CmDef.h"

// Block mode is AES-CBC over [pad count][data][pad zero bytes], so a payload
// grows by 1 to 16 bytes; stream mode is AES-OFB-128 of the same length.
// Every payload starts afresh from the IV. Results point into buffers the
// object owns: valid until the next call of the same direction, the next
// initialisation or the object's end. Buffers only grow, so after warm-up no
// call allocates. One object serves one thread at a time.
class CM_OS_EXPORT CNewMultMediaEncrypt
{
public:
    CNewMultMediaEncrypt();
    virtual ~CNewMultMediaEncrypt();

    CNewMultMediaEncrypt(const CNewMultMediaEncrypt&) = delete;
    CNewMultMediaEncrypt& operator=(const CNewMultMediaEncrypt&) = delete;

    // Key from a configured random-number text. keyType 1 is the only
    // derivation; strHardCodeRN is not used. Key version 1 takes SHA-1 of the
    // material, 2 SHA-256; other versions and key types fail (CM_ERROR_FAILURE).
    CmResult Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN, DWORD dwConfID,
                        DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV,
                        int IVLength, WORD wKeyVersion);
    // Key from the random number of a recording's key description.
    CmResult InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber,
                       BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV, int IVLength, WORD wKeyVersion);
    // The key as given: 16, 24 or 32 bytes.
    CmResult InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV, int IVLength);
    // The older forms, which libfeeder exports for the session reader and
    // its own client session: key version 1 (SHA-1) and no IV, so every
    // payload is ciphered from the configured default IV.
    CmResult Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN, DWORD dwConfID,
                        DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream, DWORD dwDefMemSize);
    CmResult InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber,
                       BOOL bStream, DWORD dwDefMemSize);
    CmResult InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize);
    // The 16-byte IV of the material (the second half of its SHA-256) into
    // pIV; a null or empty random number leaves the random part out.
    static CmResult CreateIV(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                             DWORD dwMeetingNumber, LPBYTE pIV, DWORD& dwIVLength);

    // The first dwEncryOffSet bytes go in clear ahead of the ciphertext of
    // the rest; an offset at or past the end copies the payload unchanged.
    // CM_ERROR_NOT_AVAILABLE when the cipher needs the default IV and none
    // is configured.
    CmResult MultiMediaDataEncrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen, DWORD dwEncryOffSet);
    CmResult MultiMediaDataDecrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen, DWORD dwDecryOffSet);
    // Whole buffers into the caller's lpOutData, which holds dwInLength + 16
    // bytes for Encrypt and dwInLength bytes for Decrypt.
    CmResult Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength);
    CmResult Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength);

    // Makes lpMem at least dwInLen bytes: twice the old size, or dwInLen when
    // larger. The old contents are not kept.
    CmResult CheckMemSize(DWORD dwInLen, LPBYTE& lpMem, DWORD& dwMemSize);
    // A null IV or a length of 0 keeps the stored one.
    void SetIV(LPBYTE lpIV, int IVLength);

private:
    // Work and result buffers of a first initialisation; existing ones are zeroed.
    CmResult PrepareBuffers(BOOL bStream, DWORD dwDefMemSize);
    // AES-OFB-128 of the whole input into lpOutData.
    CmResult CipherStream(BOOL bEncrypt, LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength);
    // The result of a failed payload cipher: a missing default IV passes as
    // CM_ERROR_NOT_AVAILABLE without a line (the settings reported it once),
    // anything else writes aText and becomes CM_ERROR_FAILURE.
    CmResult CipherFailed(CmResult rv, const char* aText);
    // The 16-byte key of version 1 or 2 from the material.
    CmResult DeriveKey(const BYTE* lpRandom, DWORD dwRandomLen, DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber,
                       WORD wKeyVersion, const char* lpszSha1Error);

    LPBYTE m_pDecryptBuffer;
    DWORD m_dwDecrBuffLen;
    LPBYTE m_pEncryptBuffer;
    DWORD m_dwEncrBuffLen;
    LPBYTE m_pEncryptkey;
    DWORD m_dwKeyLen;
    BOOL m_bStream;
    LPBYTE m_lpEncryRes;
    DWORD m_dwResSizeEnc;
    LPBYTE m_lpDecrpRes;
    DWORD m_dwResLenDec;
    LPBYTE m_lpIV;
    int32_t m_IVLength;
};
