// Key derivation and the result-buffer operations of the conference cipher.
#include "crypto/MediaConfEncrypt.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "crypto/ExtAesCrypto.h"
#include "crypto/MeetingKeyMaterial.h"
#include "crypto/RiVirova.h"
#include "toolkit/CmTrace.h"

namespace {

// Derives the AES and HMAC keys of a conference and runs encryption, hashing and Base64, leaving
// the primitives to IRiVirova and IExtCommUtils. Initialize checks its selectors, drops the old
// keys and hands over to one of three derivation routines, which fill m_pEncryptkey and, for the
// version-2 master key alone, m_pHMACkey. Encrypt and Decrypt meet in Cipher, which reads the key,
// the stream flag and the IV kept in the object, so Initialize and a wanted SetIV come before
// them. The five result operations each have a buffer of their own, freed when the same operation
// runs again.
constexpr DWORD kSharedKeyLen = 32;
// Both version-2 master keys are one HMAC-SHA-256 output, which makes the encryption key 32 bytes
// long, the size of an AES-256 key.
constexpr DWORD kMacLen = 32;
constexpr DWORD kMd5Len = 16;
// Length of a SHA-256 digest, the version-2 data key.
constexpr DWORD kSha256Len = 32;
// Inclusive limit for MD5 and HMacSha256 below: 2,048 bytes pass, 2,049 are refused before the
// previous result is released.
constexpr DWORD kMaxDigestInput = 2048;
// The AES helpers take int lengths, with room for the block padding.
constexpr DWORD kMaxCipherInput = static_cast<DWORD>(INT32_MAX) - 16;

// Takes the pointer by reference so that the member itself is cleared; a later Release or the
// destructor then sees null instead of a freed address.
void Release(LPBYTE& aBuf)
{
    IRiVirova::Free(aBuf);
    aBuf = nullptr;
}

// Overwrites aLen bytes ahead of the free, so aLen must not exceed the allocation. Callers pass
// the length member paired with the key, which is why a key pointer and its length have to change
// together.
void ReleaseSecret(LPBYTE& aBuf, DWORD aLen)
{
    if (aBuf)
        std::memset(aBuf, 0, aLen);
    Release(aBuf);
}

// The caller owns the new array. Running out of memory gives null instead of an exception, so each
// caller tests the result.
LPBYTE CopyOf(const BYTE* aData, DWORD aLen)
{
    LPBYTE p = new (std::nothrow) BYTE[aLen];
    if (p)
        std::memcpy(p, aData, aLen);
    return p;
}

}  // namespace

// Starting with null pointers matters because the operations release their old buffer before the
// first result exists. Until Initialize has succeeded, Cipher would pass on a null key of length
// 0.
CMediaConfEncrypt::CMediaConfEncrypt()
    : m_pBase64Buffer(nullptr),
      m_pDecryptBuffer(nullptr),
      m_pEncryptBuffer(nullptr),
      m_pEncryptkey(nullptr),
      m_pMD5Buffer(nullptr),
      m_pHMACBuffer(nullptr),
      m_dwKeyLen(0),
      m_bStream(FALSE),
      m_pIV(nullptr),
      m_iIVLength(0),
      m_pHMACkey(nullptr),
      m_dwHMACKeyLen(0)
{
    CCmT120FuncTracer tracer("CMediaConfEncrypt::CMediaConfEncrypt");
}

// The two key lengths must still match their buffers here, since ReleaseSecret overwrites by
// length. Result pointers handed out earlier end with the object.
CMediaConfEncrypt::~CMediaConfEncrypt()
{
    CCmT120FuncTracer tracer("CMediaConfEncrypt::~CMediaConfEncrypt");
    Release(m_pBase64Buffer);
    Release(m_pDecryptBuffer);
    Release(m_pEncryptBuffer);
    ReleaseSecret(m_pEncryptkey, m_dwKeyLen);
    Release(m_pMD5Buffer);
    Release(m_pHMACBuffer);
    Release(m_pIV);
    ReleaseSecret(m_pHMACkey, m_dwHMACKeyLen);
}

// The selectors are checked before anything is released, so a call refused for its version or key
// type leaves the earlier keys in place. A call that fails later, during derivation, has already
// given them up.
CmResult CMediaConfEncrypt::Initialize(BYTE keyType, const char* strConfigRN, const char* strHardCodeRN,
                                       DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream,
                                       const char* strBase64SharedKey, WORD wKeyVersion)
{
    CM_INFO_TRACE_THIS("CMediaConfEncrypt::Initialize() keyType=" << keyType << " dwSiteID=" << dwSiteID
                                                                  << " MeetingNumber=" << dwMeetingNumber
                                                                  << " bStream=" << bStream << " ConfId=" << dwConfID
                                                                  << " wKeyVersion=" << wKeyVersion);
    // A version or key type this cipher does not know derives no key, and
    // says so: a caller told success would cipher with no key or an old one.
    if (wKeyVersion != 1 && wKeyVersion != 2) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() invaliable key version:" << wKeyVersion);
        return CM_ERROR_FAILURE;
    }
    if (keyType != 0 && keyType != 1) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() unknown key type:" << keyType << " ConfId=" << dwConfID);
        return CM_ERROR_FAILURE;
    }
    // Both keys go even when the new type derives just one. Otherwise a switch from a version-2
    // master key to a data key would leave the old HMAC key in use by HMacSha256.
    ReleaseSecret(m_pEncryptkey, m_dwKeyLen);
    // Zeroed at once so that a derivation that fails early leaves a null pointer paired with
    // length 0.
    m_dwKeyLen = 0;
    ReleaseSecret(m_pHMACkey, m_dwHMACKeyLen);
    m_dwHMACKeyLen = 0;

    CmResult rv = CM_OK;
    // The checks above leave two values for each selector, so the plain else branches are exact:
    // not 0 means key type 1, and not 2 means version 1.
    if (keyType == 0)
        rv = wKeyVersion == 2 ? InitMasterKeyV2(dwConfID, strBase64SharedKey)
                              : InitMasterKeyV1(dwConfID, strConfigRN, strHardCodeRN);
    else
        rv = InitDataKey(dwConfID, dwSiteID, dwMeetingNumber, strConfigRN, wKeyVersion);
    if (rv != CM_OK)
        return rv;
    // Set after derivation has succeeded, so a failed call keeps the former block or stream
    // setting. The IV is not touched by Initialize; one set earlier stays in use.
    m_bStream = bStream;
    return CM_OK;
}

// Chains two keys out of one shared secret: T1 = HMAC(shared, "1") becomes the AES key, and
// HMAC(shared, T1 followed by "2") the HMAC key. The counters are the characters '1' and '2',
// bytes 0x31 and 0x32, not the numbers 1 and 2. Changing them would change the keys, and tickets
// made with the former ones could no longer be read.
CmResult CMediaConfEncrypt::InitMasterKeyV2(DWORD dwConfID, const char* strBase64SharedKey)
{
    LPBYTE lpShared = nullptr;
    DWORD dwShared = 0;
    // The null test comes first because strlen reads through the pointer. The last argument maps
    // "-" and "_" before decoding and leaves "+" and "/" as they are, so a key written in either
    // alphabet decodes to the same bytes.
    if (!strBase64SharedKey ||
        Base64(reinterpret_cast<LPBYTE>(const_cast<char*>(strBase64SharedKey)),
               static_cast<DWORD>(std::strlen(strBase64SharedKey)), FALSE, lpShared, dwShared, TRUE) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize, Error to Base64 decode for mast key ConfId=" << dwConfID);
        return CM_ERROR_FAILURE;
    }
    // The decoded key stays in the Base64 result buffer until the next
    // Base64 call or the end of the object.
    if (dwShared != kSharedKeyLen) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize, SharedKey length is not 32 bytes");
        return CM_ERROR_FAILURE;
    }
    BYTE one = '1';
    LPBYTE lpT1 = nullptr;
    int iMacLen = 0;
    if (IRiVirova::HMacSha256(&one, 1, lpShared, kSharedKeyLen, lpT1, iMacLen) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to allocate encryptkey ConfId=" << dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    // Takes ownership of the returned array, so that each return below frees it.
    std::unique_ptr<BYTE[]> t1(lpT1);
    // T1 serves twice: copied here as the AES key, then placed at the head of the second HMAC
    // input.
    m_pEncryptkey = CopyOf(t1.get(), kMacLen);
    if (!m_pEncryptkey) {
        std::memset(t1.get(), 0, kMacLen);
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to allocate m_pEncryptkey ConfId=" << dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    m_dwKeyLen = static_cast<DWORD>(iMacLen);

    // Holds 33 bytes: the 32 of T1 and the character '2'. Feeding T1 back in makes the second
    // output differ from the first.
    BYTE t1Two[kMacLen + 1];
    std::memcpy(t1Two, t1.get(), kMacLen);
    t1Two[kMacLen] = '2';
    std::memset(t1.get(), 0, kMacLen);
    LPBYTE lpMacKey = nullptr;
    // The outcome is kept in rv so that t1Two is overwritten on success and failure alike before
    // the branch.
    const CmResult rv = IRiVirova::HMacSha256(t1Two, sizeof(t1Two), lpShared, kSharedKeyLen, lpMacKey, iMacLen);
    std::memset(t1Two, 0, sizeof(t1Two));
    if (rv != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to allocate pHMACkey ConfId=" << dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    std::unique_ptr<BYTE[]> macKey(lpMacKey);
    m_pHMACkey = CopyOf(macKey.get(), kMacLen);
    // Stands before the null check so that it also runs when the copy could not be allocated.
    std::memset(macKey.get(), 0, kMacLen);
    if (!m_pHMACkey) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to allocate m_pHMACkey ConfId=" << dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    m_dwHMACKeyLen = kMacLen;
    return CM_OK;
}

// Builds the key as MD5(hard-coded text) followed by MD5(configured text). The order is part of
// the key: with the halves swapped, version-1 tickets already issued would no longer decrypt. No
// HMAC key is derived, so m_pHMACkey stays null.
CmResult CMediaConfEncrypt::InitMasterKeyV1(DWORD dwConfID, const char* strConfigRN, const char* strHardCodeRN)
{
    LPBYTE lpHard = nullptr;
    // A null text goes on as a null pointer with length 0, and IRiVirova::MD5 decides whether to
    // take it.
    if (IRiVirova::MD5(reinterpret_cast<LPBYTE>(const_cast<char*>(strHardCodeRN)),
                       strHardCodeRN ? static_cast<DWORD>(std::strlen(strHardCodeRN)) : 0, lpHard) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to MD5 hardcode for mast key ConfId=" << dwConfID);
        return CM_ERROR_FAILURE;
    }
    std::unique_ptr<BYTE[]> hard(lpHard);
    LPBYTE lpConfig = nullptr;
    if (IRiVirova::MD5(reinterpret_cast<LPBYTE>(const_cast<char*>(strConfigRN)),
                       strConfigRN ? static_cast<DWORD>(std::strlen(strConfigRN)) : 0, lpConfig) != CM_OK) {
        std::memset(hard.get(), 0, kMd5Len);
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to MD5 config code for mast key ConfId="
                            << dwConfID);
        return CM_ERROR_FAILURE;
    }
    std::unique_ptr<BYTE[]> config(lpConfig);
    // Offsets 0 to 15 take the hard-coded half, 16 to 31 the configured half.
    m_pEncryptkey = new (std::nothrow) BYTE[2 * kMd5Len];
    if (m_pEncryptkey) {
        std::memcpy(m_pEncryptkey, hard.get(), kMd5Len);
        std::memcpy(m_pEncryptkey + kMd5Len, config.get(), kMd5Len);
        m_dwKeyLen = 2 * kMd5Len;
    }
    // Each digest is half of the key, so both are overwritten whether or not the allocation
    // worked; the failure is reported after that.
    std::memset(hard.get(), 0, kMd5Len);
    std::memset(config.get(), 0, kMd5Len);
    if (!m_pEncryptkey) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to allocate m_pEncryptkey ConfId=" << dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    return CM_OK;
}

// The digest of the meeting material is the key itself, so the choice of hash sets the AES key
// size: 32 bytes from SHA-256, 16 from MD5. Only m_pEncryptkey is filled; HMacSha256 has no key
// after this derivation.
CmResult CMediaConfEncrypt::InitDataKey(DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber,
                                        const char* strConfigRN, WORD wKeyVersion)
{
    CM_ASSERTE_RETURN(strConfigRN, CM_ERROR_NULL_POINTER);
    const size_t len = std::strlen(strConfigRN);
    // strlen returns size_t, which is wider than a DWORD on 64-bit platforms. The clamp keeps an
    // oversized length from wrapping to a small one: 4,294,967,301 would otherwise become 5.
    CMeetingKeyMaterial material(reinterpret_cast<const BYTE*>(strConfigRN),
                                 len > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(len), dwMeetingNumber, dwConfID,
                                 dwSiteID);
    CM_INFO_TRACE_THIS("CMediaConfEncrypt::Initialize() initialize data key: MeetingNumber="
                       << dwMeetingNumber << " dwSiteID " << dwSiteID << " ConfId " << dwConfID);
    if (wKeyVersion == 2) {
        BYTE digest[kSha256Len] = {0};
        if (!material.IsGood() || !IExtCommUtils::SHA256(material.GetData(), material.GetLength(), digest)) {
            CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error SHA256 private KEY ConfId=" << dwConfID);
            return CM_ERROR_OUT_OF_MEMORY;
        }
        m_dwKeyLen = kSha256Len;
        m_pEncryptkey = CopyOf(digest, m_dwKeyLen);
        // A plain memset of memory about to die may be dropped.
        OPENSSL_cleanse(digest, sizeof(digest));
    } else {
        LPBYTE lpDigest = nullptr;
        LPBYTE lpData = const_cast<LPBYTE>(material.GetData());
        if (!material.IsGood() || IRiVirova::MD5(lpData, material.GetLength(), lpDigest) != CM_OK) {
            CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error MD5 private KEY ConfId=" << dwConfID);
            return CM_ERROR_OUT_OF_MEMORY;
        }
        m_dwKeyLen = kMd5Len;
        std::unique_ptr<BYTE[]> digest(lpDigest);
        m_pEncryptkey = CopyOf(digest.get(), m_dwKeyLen);
        OPENSSL_cleanse(digest.get(), m_dwKeyLen);
    }
    // Common to both branches, which set the length before the copy was known to exist; this puts
    // it back to 0 so that pointer and length agree again.
    if (!m_pEncryptkey) {
        m_dwKeyLen = 0;
        CM_ASSERTE(m_pEncryptkey);
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Initialize() Error to allocate m_pEncryptkey ConfId=" << dwConfID);
        return CM_ERROR_OUT_OF_MEMORY;
    }
    return CM_OK;
}

// Copies the IV, so the caller may reuse its buffer at once. The old IV is released first: if the
// copy cannot be allocated, the object holds no IV at all, not the former one.
void CMediaConfEncrypt::SetIV(LPBYTE pIV, int IVLength)
{
    if (!pIV || IVLength <= 0)
        return;
    Release(m_pIV);
    m_iIVLength = 0;
    m_pIV = CopyOf(pIV, static_cast<DWORD>(IVLength));
    CM_ASSERTE_RETURN_VOID(m_pIV);
    m_iIVLength = IVLength;
}

// lpResult is m_pEncryptBuffer or m_pDecryptBuffer, passed by reference so that the release and
// the new value reach the member. As the old buffer goes first, lpInData must not point into the
// previous result of the same direction; a result of the other direction may be fed in.
CmResult CMediaConfEncrypt::Cipher(BOOL bEncrypt, LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpResult,
                                   LPBYTE& lpOutData, DWORD& dwOutLength)
{
    Release(lpResult);
    int iOutLen = 0;
    CmResult rv = CM_ERROR_INVALID_ARG;
    // The largest accepted length is 2,147,483,631, so that adding 16 still fits an int. A longer
    // input skips the call and leaves through the failure path with the preset error.
    if (dwInLength <= kMaxCipherInput)
        rv = IRiVirova::CryptoDataEx(lpInData, static_cast<int>(dwInLength), m_pEncryptkey,
                                     static_cast<int>(m_dwKeyLen), bEncrypt, lpResult, iOutLen, m_bStream, m_pIV,
                                     m_iIVLength, IRiVirova::Data_Encrypt_Mode_AES);
    if (rv != CM_OK) {
        if (bEncrypt)
            CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Encrypt() m_pCrypto->CryptoDataEx return Error=" << rv);
        else
            CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Decrypt() m_pCrypto->CryptoDataEx return Error=" << rv);
        // dwOutLength keeps the caller's value on failure, so the return code has to be tested,
        // not the length.
        lpResult = nullptr;
        lpOutData = nullptr;
        return CM_ERROR_FAILURE;
    }
    lpOutData = lpResult;
    dwOutLength = static_cast<DWORD>(iOutLen);
    return CM_OK;
}

CmResult CMediaConfEncrypt::Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength)
{
    CCmT120FuncTracer tracer("CMediaConfEncrypt::Encrypt");
    return Cipher(TRUE, lpInData, dwInLength, m_pEncryptBuffer, lpOutData, dwOutLength);
}

CmResult CMediaConfEncrypt::Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData, DWORD& dwOutLength)
{
    CCmT120FuncTracer tracer("CMediaConfEncrypt::Decrypt");
    return Cipher(FALSE, lpInData, dwInLength, m_pDecryptBuffer, lpOutData, dwOutLength);
}

// Uses no key, so it works without Initialize. An input refused by the length test leaves the
// earlier digest and lpOutData as they were, while a failure of the hash clears both.
CmResult CMediaConfEncrypt::MD5(LPBYTE lpInData, DWORD dwInLength, LPBYTE& lpOutData)
{
    CCmT120FuncTracer tracer("CMediaConfEncrypt::MD5");
    if (!lpInData || dwInLength == 0 || dwInLength > kMaxDigestInput) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::MD5() Error lpInData=" << static_cast<const void*>(lpInData)
                                                                       << " dwInLength=" << dwInLength);
        return CM_ERROR_FAILURE;
    }
    Release(m_pMD5Buffer);
    if (IRiVirova::MD5(lpInData, dwInLength, m_pMD5Buffer) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::MD5() Error to MD5 " << static_cast<const void*>(lpInData));
        Release(m_pMD5Buffer);
        lpOutData = nullptr;
        return CM_ERROR_FAILURE;
    }
    lpOutData = m_pMD5Buffer;
    return CM_OK;
}

// Needs a version-2 master key, as InitMasterKeyV2 alone fills m_pHMACkey. The result is released
// separately from the MD5 one, so a digest and a seal can be held together.
CmResult CMediaConfEncrypt::HMacSha256(LPBYTE lpInData, DWORD dwInLen, LPBYTE& lpOutData, int& dwOutDataLength)
{
    CCmT120FuncTracer tracer("CMediaConfEncrypt::HMacSha256");
    if (!lpInData || dwInLen == 0 || dwInLen > kMaxDigestInput) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::HMacSha256() Error lpInData=" << static_cast<const void*>(lpInData)
                                                                              << " dwInLen=" << dwInLen);
        return CM_ERROR_FAILURE;
    }
    Release(m_pHMACBuffer);
    if (IRiVirova::HMacSha256(lpInData, dwInLen, m_pHMACkey, static_cast<int>(m_dwHMACKeyLen), m_pHMACBuffer,
                              dwOutDataLength) != CM_OK) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::HMacSha256() Error to HMacSha256 "
                            << static_cast<const void*>(lpInData));
        Release(m_pHMACBuffer);
        lpOutData = nullptr;
        return CM_ERROR_FAILURE;
    }
    lpOutData = m_pHMACBuffer;
    return CM_OK;
}

// Translates between the two alphabets around the conversion done by IRiVirova. InitMasterKeyV2
// calls it too, so setting up that key ends the life of an earlier Base64 result. The input must
// not be that earlier result, which is released before the input is read.
CmResult CMediaConfEncrypt::Base64(LPBYTE lpInData, DWORD dwInLen, BOOL bEncode, LPBYTE& lpOutData,
                                   DWORD& dwOutlength, BOOL bURLSafe)
{
    CCmT120FuncTracer tracer("CMediaConfEncrypt::Base64");
    CM_ASSERTE(lpInData);
    if (!lpInData || dwInLen == 0) {
        CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Base64, lpInData is NULL");
        return CM_ERROR_FAILURE;
    }
    Release(m_pBase64Buffer);
    LPBYTE lpOut = nullptr;
    DWORD dwOut = 0;
    if (bEncode) {
        const CmResult rv = IRiVirova::Base64(lpInData, dwInLen, TRUE, lpOut, dwOut);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Base64() IRiVirova::Base64 return Error " << rv);
            lpOutData = nullptr;
            return CM_ERROR_FAILURE;
        }
        // Tests for exactly 1, so another non-zero value leaves the standard alphabet. The output
        // is changed in place: "a+b/" becomes "a-b_".
        if (bURLSafe == 1) {
            for (DWORD i = 0; i < dwOut; ++i) {
                if (lpOut[i] == '+')
                    lpOut[i] = '-';
                else if (lpOut[i] == '/')
                    lpOut[i] = '_';
            }
        }
    } else {
        // The translation writes into the text, while callers pass strings whose const was cast
        // away, so it works on a copy.
        std::unique_ptr<BYTE[]> text(CopyOf(lpInData, dwInLen));
        CM_ASSERTE_RETURN(text, CM_ERROR_OUT_OF_MEMORY);
        if (bURLSafe == 1) {
            for (DWORD i = 0; i < dwInLen; ++i) {
                if (text[i] == '-')
                    text[i] = '+';
                else if (text[i] == '_')
                    text[i] = '/';
            }
        }
        const CmResult rv = IRiVirova::Base64(text.get(), dwInLen, FALSE, lpOut, dwOut);
        if (rv != CM_OK) {
            CM_ERROR_TRACE_THIS("CMediaConfEncrypt::Base64() IRiVirova::Base64 Decode return Error " << rv);
            lpOutData = nullptr;
            return CM_ERROR_FAILURE;
        }
    }
    // The member stays null from the release above until this point, so a failed call leaves no
    // stale pointer in it.
    m_pBase64Buffer = lpOut;
    lpOutData = m_pBase64Buffer;
    dwOutlength = dwOut;
    return CM_OK;
}

