// Per-meeting media key derivation and per-payload AES of the media payload
// cipher.
#include "crypto/NewMultMediaEncrypt.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "crypto/ExtAesCrypto.h"
#include "crypto/MeetingKeyMaterial.h"
#include "toolkit/CmTrace.h"

namespace {

// Block-mode ciphering works in units of this size: the padding arithmetic, the payload limit and
// the spare room in the encryption result buffer depend on it.
constexpr DWORD kAesBlock = 16;
// A derived key is the front of the digest, 16 of SHA-1's 20 bytes or 16 of SHA-256's 32, so both
// key versions run AES with a 128-bit key.
constexpr DWORD kDerivedKeyLen = 16;
// The AES call takes int lengths; a payload must leave room for the padding.
constexpr DWORD kMaxPayload = static_cast<DWORD>(INT32_MAX) - 2 * kAesBlock;

// Takes the pointer by reference so that it is null afterwards, which the later presence tests
// rely on. The matching length is left alone; a caller that keeps one has to reset it.
void FreeBuffer(LPBYTE& aBuf)
{
    delete[] aBuf;
    aBuf = nullptr;
}

// Allocates aSize zeroed bytes when aBuf is absent, else zeroes what is there.
bool EnsureZeroed(LPBYTE& aBuf, DWORD& aLen, DWORD aSize)
{
    // aSize counts only for a first allocation. A buffer already there keeps its size even when
    // aSize is larger, and CheckMemSize enlarges it once a payload needs more.
    if (!aBuf) {
        // A size of 0 still allocates one byte, because a null pointer means "not initialized" to
        // the payload methods; the recorded length stays 0.
        aBuf = new (std::nothrow) BYTE[aSize ? aSize : 1];
        if (!aBuf)
            return false;
        aLen = aSize;
    }
    std::memset(aBuf, 0, aLen);
    return true;
}

}  // namespace

// Leaves the object without key or buffers. The payload methods fail on the null buffers until one
// of the initializers has run.
CNewMultMediaEncrypt::CNewMultMediaEncrypt()
    : m_pDecryptBuffer(nullptr),
      m_dwDecrBuffLen(0),
      m_pEncryptBuffer(nullptr),
      m_dwEncrBuffLen(0),
      m_pEncryptkey(nullptr),
      m_dwKeyLen(0),
      m_bStream(FALSE),
      m_lpEncryRes(nullptr),
      m_dwResSizeEnc(0),
      m_lpDecrpRes(nullptr),
      m_dwResLenDec(0),
      m_lpIV(nullptr),
      m_IVLength(0)
{
}

CNewMultMediaEncrypt::~CNewMultMediaEncrypt()
{
    FreeBuffer(m_pDecryptBuffer);
    FreeBuffer(m_pEncryptBuffer);
    // m_dwKeyLen covers the whole key here: when a 16-byte derived key replaces a longer direct
    // one, DeriveKey has already cleared the bytes beyond it.
    if (m_pEncryptkey)
        std::memset(m_pEncryptkey, 0, m_dwKeyLen);
    FreeBuffer(m_pEncryptkey);
    FreeBuffer(m_lpEncryRes);
    FreeBuffer(m_lpDecrpRes);
    FreeBuffer(m_lpIV);
}

// Stream mode skips the two scratch buffers, since CipherStream writes straight to the output,
// while both modes need the result buffers. Running an initializer again zeroes the existing
// buffers, so results handed out earlier through pOut are lost.
CmResult CNewMultMediaEncrypt::PrepareBuffers(BOOL bStream, DWORD dwDefMemSize)
{
    if (!bStream) {
        if (!EnsureZeroed(m_pDecryptBuffer, m_dwDecrBuffLen, dwDefMemSize)) {
            CM_ASSERTE(m_pDecryptBuffer);
            return CM_ERROR_FAILURE;
        }
        if (!EnsureZeroed(m_pEncryptBuffer, m_dwEncrBuffLen, dwDefMemSize)) {
            CM_ASSERTE(m_pEncryptBuffer);
            return CM_ERROR_FAILURE;
        }
    }
    if (!EnsureZeroed(m_lpEncryRes, m_dwResSizeEnc, dwDefMemSize)) {
        CM_ASSERTE(m_lpEncryRes);
        return CM_ERROR_FAILURE;
    }
    if (!EnsureZeroed(m_lpDecrpRes, m_dwResLenDec, dwDefMemSize)) {
        CM_ASSERTE(m_lpDecrpRes);
        return CM_ERROR_FAILURE;
    }
    return CM_OK;
}

// Digests the key material and keeps the first 16 bytes as the key. Version 2 selects SHA-256 and
// any other value SHA-1, so callers must have rejected versions other than 1 and 2 beforehand.
CmResult CNewMultMediaEncrypt::DeriveKey(const BYTE* lpRandom, DWORD dwRandomLen, DWORD dwConfID, DWORD dwSiteID,
                                         DWORD dwMeetingNumber, WORD wKeyVersion, const char* lpszSha1Error)
{
    CMeetingKeyMaterial material(lpRandom, dwRandomLen, dwMeetingNumber, dwConfID, dwSiteID);
    // The derived key's length applies from here on; a longer direct key
    // left in the storage is wiped beyond it.
    if (m_pEncryptkey && m_dwKeyLen > kDerivedKeyLen)
        std::memset(m_pEncryptkey + kDerivedKeyLen, 0, m_dwKeyLen - kDerivedKeyLen);
    // Has to follow the wipe above, which needs the old length: after a 32-byte direct key, bytes
    // 16 to 31 are cleared first.
    m_dwKeyLen = kDerivedKeyLen;
    // Zeroed and larger than either digest, as the digest helpers expect.
    BYTE digest[64] = {};
    const unsigned char* md = nullptr;
    if (material.IsGood()) {
        md = wKeyVersion == 2 ? IExtCommUtils::SHA256(material.GetData(), material.GetLength(), digest)
                              : IExtCommUtils::SHA1(material.GetData(), material.GetLength(), digest);
    }
    // md is also null when the material could not be built, so that case is reported as a digest
    // error too.
    if (!md) {
        if (wKeyVersion == 2)
            CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::Initialize, SHA256 Error");
        else
            CM_ERROR_TRACE_THIS(lpszSha1Error);
        return CM_ERROR_FAILURE;
    }
    // The key storage is present only with a key of 16 bytes or more, so a
    // derived key overwrites it.
    if (!m_pEncryptkey) {
        m_pEncryptkey = new (std::nothrow) BYTE[kDerivedKeyLen];
        if (!m_pEncryptkey) {
            // The digest holds the new key's bytes, so it is cleared on this early exit as well as
            // after the copy below.
            std::memset(digest, 0, sizeof(digest));
            CM_ASSERTE(m_pEncryptkey);
            return CM_ERROR_OUT_OF_MEMORY;
        }
    }
    std::memcpy(m_pEncryptkey, digest, kDerivedKeyLen);
    std::memset(digest, 0, sizeof(digest));
    return CM_OK;
}

// Keys the cipher from a binary random number, which must not be empty. The IV and the stream flag
// are set last, after the key has been derived, so a failed call leaves both as they were,
// although the buffers may already have been zeroed.
CmResult CNewMultMediaEncrypt::InitialEx(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                                         DWORD dwMeetingNumber, BOOL bStream, DWORD dwDefMemSize, LPBYTE lpIV,
                                         int IVLength, WORD wKeyVersion)
{
    if (!lpRandomNum || dwLenRandomNum == 0) {
        CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::InitEx, RandomNum: Null, " << dwLenRandomNum);
        return CM_ERROR_FAILURE;
    }
    CmResult rv = PrepareBuffers(bStream, dwDefMemSize);
    if (rv != CM_OK)
        return rv;
    CM_INFO_TRACE_THIS("CNewMultMediaEncrypt::InitEx, bStream = " << bStream << " IVLength = " << IVLength
                                                                  << " wKeyVersion = " << wKeyVersion);
    // A version this cipher does not know derives no key; saying so keeps a
    // caller from taking the old key, or none, for the new one.
    if (wKeyVersion != 1 && wKeyVersion != 2) {
        CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::Initialize() invaliable key version:" << wKeyVersion);
        return CM_ERROR_FAILURE;
    }
    rv = DeriveKey(lpRandomNum, dwLenRandomNum, dwConfID, dwSiteID, dwMeetingNumber, wKeyVersion,
                   "CNewMultMediaEncrypt::InitEx, SHA1 Error");
    if (rv != CM_OK)
        return rv;
    // Without a usable lpIV an IV from an earlier initialization stays in force.
    SetIV(lpIV, IVLength);
    m_bStream = bStream;
    return CM_OK;
}

// Like InitialEx, but the random part is the configured text without its terminating 0. Key type 1
// is the one accepted. An empty text is allowed and gives a key from the 12 bytes of the three
// numbers alone.
CmResult CNewMultMediaEncrypt::Initialize(BYTE keyType, const char* strConfigRN, const char* /*strHardCodeRN*/,
                                          DWORD dwConfID, DWORD dwSiteID, DWORD dwMeetingNumber, BOOL bStream,
                                          DWORD dwDefMemSize, LPBYTE lpIV, int IVLength, WORD wKeyVersion)
{
    // The working buffers and the line come first, whatever the key.
    CmResult rv = PrepareBuffers(bStream, dwDefMemSize);
    if (rv != CM_OK)
        return rv;
    CM_INFO_TRACE_THIS("CNewMultMediaEncrypt::Initialize IVLength = " << IVLength << " wKeyVersion = " << wKeyVersion);
    if (keyType == 0) {
        CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::Initialize, MasterKey, Not Supported");
        return CM_ERROR_FAILURE;
    }
    if (keyType != 1) {
        CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::Initialize, unknown key type, keyType=" << keyType);
        return CM_ERROR_FAILURE;
    }
    if (wKeyVersion != 1 && wKeyVersion != 2) {
        CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::Initialize() invaliable key version:" << wKeyVersion);
        return CM_ERROR_FAILURE;
    }
    CM_ASSERTE_RETURN(strConfigRN, CM_ERROR_NULL_POINTER);
    const size_t len = std::strlen(strConfigRN);
    // An oversized text is clamped rather than cast: a length of 2^32 + 5 would otherwise shrink
    // to 5 and key from a fragment. The clamped value leaves no room for the 12 bytes of numbers,
    // so CMeetingKeyMaterial refuses it and the call fails.
    rv = DeriveKey(reinterpret_cast<const BYTE*>(strConfigRN), len > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(len),
                   dwConfID, dwSiteID, dwMeetingNumber, wKeyVersion, "CNewMultMediaEncrypt::Initialize, SHA1 Error");
    if (rv != CM_OK)
        return rv;
    SetIV(lpIV, IVLength);
    m_bStream = bStream;
    return CM_OK;
}

// Uses the caller's key as it is, with no digest and no key version. The bytes are copied, so
// lpKey stays the caller's and need not outlive the call.
CmResult CNewMultMediaEncrypt::InitialForE2E(BYTE* lpKey, DWORD dwKeyLen, BOOL bStream, DWORD dwDefMemSize,
                                             LPBYTE lpIV, int IVLength)
{
    if (!lpKey || dwKeyLen == 0) {
        CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::InitialForE2E, Null, " << static_cast<const void*>(lpKey));
        return CM_ERROR_FAILURE;
    }
    CmResult rv = PrepareBuffers(bStream, dwDefMemSize);
    if (rv != CM_OK)
        return rv;
    CM_INFO_TRACE_THIS("CNewMultMediaEncrypt::InitialForE2E, " << bStream << " IVLength=" << IVLength);
    // AES takes 128, 192 or 256 bits; any other length would be taken now
    // and fail every payload later.
    if (dwKeyLen != 16 && dwKeyLen != 24 && dwKeyLen != 32) {
        CM_ERROR_TRACE_THIS("CNewMultMediaEncrypt::InitialForE2E, invalid key length, dwKeyLen=" << dwKeyLen);
        return CM_ERROR_INVALID_ARG;
    }
    // The old key goes first: a copy that cannot be made leaves no key, so
    // no later payload is ciphered with the old one.
    if (m_pEncryptkey)
        std::memset(m_pEncryptkey, 0, m_dwKeyLen);
    FreeBuffer(m_pEncryptkey);
    // Set after the wipe above, which still needs the old key's length.
    m_dwKeyLen = dwKeyLen;
    m_pEncryptkey = new (std::nothrow) BYTE[dwKeyLen];
    CM_ASSERTE_RETURN(m_pEncryptkey, CM_ERROR_OUT_OF_MEMORY);
    std::memcpy(m_pEncryptkey, lpKey, dwKeyLen);
    SetIV(lpIV, IVLength);
    m_bStream = bStream;
    return CM_OK;
}

// Derives a 16-byte IV from the same material as the keys, with SHA-256 whatever the key version.
// pIV must have room for 16 bytes; dwIVLength is written on success only. A null or empty random
// number is left out instead of refused.
CmResult CNewMultMediaEncrypt::CreateIV(BYTE* lpRandomNum, DWORD dwLenRandomNum, DWORD dwConfID, DWORD dwSiteID,
                                        DWORD dwMeetingNumber, LPBYTE pIV, DWORD& dwIVLength)
{
    CM_ASSERTE_RETURN(pIV, CM_ERROR_NULL_POINTER);
    const bool bRandom = lpRandomNum && dwLenRandomNum != 0;
    CMeetingKeyMaterial material(bRandom ? lpRandomNum : nullptr, bRandom ? dwLenRandomNum : 0, dwMeetingNumber,
                                 dwConfID, dwSiteID);
    BYTE digest[32] = {};
    if (!material.IsGood() || !IExtCommUtils::SHA256(material.GetData(), material.GetLength(), digest)) {
        CM_ERROR_TRACE("CMediaConfTicketFormat::CreateIV, SHA256 Error");
        return CM_ERROR_FAILURE;
    }
    // The second half of the digest. A version-2 key from the same inputs is the first half, so
    // key and IV share no digest bytes.
    std::memcpy(pIV, digest + 16, 16);
    dwIVLength = 16;
    return CM_OK;
}

// Keeps a private copy of the IV. A null pointer or a length of 0 or less is ignored and leaves
// the current IV in place.
void CNewMultMediaEncrypt::SetIV(LPBYTE lpIV, int IVLength)
{
    if (!lpIV || IVLength <= 0)
        return;
    FreeBuffer(m_lpIV);
    // The length stays 0 until the copy is made, so a failed allocation leaves a null IV with
    // length 0 and not a stale length.
    m_IVLength = 0;
    m_lpIV = new (std::nothrow) BYTE[IVLength];
    CM_ASSERTE_RETURN_VOID(m_lpIV);
    std::memcpy(m_lpIV, lpIV, static_cast<size_t>(IVLength));
    m_IVLength = IVLength;
}

// Makes lpMem hold at least dwInLen bytes. Growing replaces the buffer and drops its contents, so
// call this before writing to it; pointers into the old one dangle afterwards.
CmResult CNewMultMediaEncrypt::CheckMemSize(DWORD dwInLen, LPBYTE& lpMem, DWORD& dwMemSize)
{
    if (dwMemSize >= dwInLen && lpMem)
        return CM_OK;
    uint64_t newSize = 2 * static_cast<uint64_t>(dwMemSize);
    // Doubling keeps reallocations rare: from 1000 bytes, a need of 1500 gives 2000, but a need of
    // 5000 gives exactly 5000. The exact size is also taken when the doubled one would not fit in
    // a DWORD.
    if (newSize < dwInLen || newSize > UINT32_MAX)
        newSize = dwInLen;
    FreeBuffer(lpMem);
    dwMemSize = 0;
    CM_WARNING_TRACE_THIS("CheckMemSize, ReAlloc BuffSize: " << static_cast<DWORD>(newSize));
    lpMem = new (std::nothrow) BYTE[newSize ? newSize : 1];
    CM_ASSERTE_RETURN(lpMem, CM_ERROR_OUT_OF_MEMORY);
    std::memset(lpMem, 0, newSize);
    dwMemSize = static_cast<DWORD>(newSize);
    return CM_OK;
}

// Stream mode adds neither a pad byte nor padding and needs no scratch buffer: the input goes to
// the cipher as it is and the result lands directly in lpOutData.
CmResult CNewMultMediaEncrypt::CipherStream(BOOL bEncrypt, LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData,
                                            DWORD& dwOutLength)
{
    int outLen = 0;
    const CmResult rv = IExtAesCrypto::CryptoDataEx(lpInData, static_cast<int>(dwInLength), m_pEncryptkey,
                                                    static_cast<int>(m_dwKeyLen), bEncrypt, lpOutData, outLen, TRUE,
                                                    m_lpIV, m_IVLength);
    // Handed on unchanged and without an assertion so that callers can tell it from a real cipher
    // failure; other errors become CM_ERROR_FAILURE.
    if (rv == CM_ERROR_NOT_AVAILABLE)
        return rv;
    CM_ASSERTE_RETURN(rv == CM_OK, CM_ERROR_FAILURE);
    dwOutLength = static_cast<DWORD>(outLen);
    return CM_OK;
}

// In block mode the plaintext is one byte holding the pad count, the payload, then that many zero
// bytes, making a multiple of 16.
CmResult CNewMultMediaEncrypt::Encrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength)
{
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(dwInLength <= kMaxPayload, CM_ERROR_FAILURE);
    if (m_bStream)
        return CipherStream(TRUE, lpInData, dwInLength, lpOutData, dwOutLength);
    int outLen = 0;
    CmResult rv = CM_OK;
    CM_ASSERTE_RETURN(m_pEncryptBuffer, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(lpInData || dwInLength == 0, CM_ERROR_NULL_POINTER);
    // The leading byte counts towards the block: 20 bytes give 21, pad 11, total 32; 15 bytes give
    // 16 and pad 0. The growth is at most 16 bytes, reached when the payload is itself a multiple
    // of 16.
    const DWORD pad = (dwInLength + 1) % kAesBlock == 0 ? 0 : kAesBlock - (dwInLength + 1) % kAesBlock;
    const DWORD _eylen = dwInLength + 1 + pad;
    CM_ASSERTE_RETURN((_eylen % kAesBlock) == 0, CM_ERROR_FAILURE);
    rv = CheckMemSize(_eylen, m_pEncryptBuffer, m_dwEncrBuffLen);
    CM_ASSERTE_RETURN(rv == CM_OK, CM_ERROR_FAILURE);
    m_pEncryptBuffer[0] = static_cast<BYTE>(pad);
    if (dwInLength)
        std::memcpy(m_pEncryptBuffer + 1, lpInData, dwInLength);
    // The scratch buffer is reused, so without this the tail of an earlier payload would be
    // enciphered as padding.
    std::memset(m_pEncryptBuffer + 1 + dwInLength, 0, pad);
    rv = IExtAesCrypto::CryptoDataEx(m_pEncryptBuffer, static_cast<int>(_eylen), m_pEncryptkey,
                                     static_cast<int>(m_dwKeyLen), TRUE, lpOutData, outLen, FALSE, m_lpIV, m_IVLength);
    if (rv == CM_ERROR_NOT_AVAILABLE)
        return rv;
    CM_ASSERTE_RETURN(rv == CM_OK, CM_ERROR_FAILURE);
    dwOutLength = static_cast<DWORD>(outLen);
    return CM_OK;
}

// Block mode deciphers into the scratch buffer first, because the pad count precedes the payload
// and has to be checked and dropped before anything reaches lpOutData.
CmResult CNewMultMediaEncrypt::Decrypt(LPBYTE lpInData, DWORD dwInLength, LPBYTE lpOutData, DWORD& dwOutLength)
{
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(dwInLength <= kMaxPayload, CM_ERROR_FAILURE);
    if (m_bStream)
        return CipherStream(FALSE, lpInData, dwInLength, lpOutData, dwOutLength);
    int outLen = 0;
    CmResult rv = CM_OK;
    CM_ASSERTE_RETURN(m_pDecryptBuffer, CM_ERROR_NULL_POINTER);
    rv = CheckMemSize(dwInLength, m_pDecryptBuffer, m_dwDecrBuffLen);
    CM_ASSERTE_RETURN(rv == CM_OK, CM_ERROR_FAILURE);
    rv = IExtAesCrypto::CryptoDataEx(lpInData, static_cast<int>(dwInLength), m_pEncryptkey,
                                     static_cast<int>(m_dwKeyLen), FALSE, m_pDecryptBuffer, outLen, FALSE, m_lpIV,
                                     m_IVLength);
    if (rv == CM_ERROR_NOT_AVAILABLE)
        return rv;
    CM_ASSERTE_RETURN(rv == CM_OK, CM_ERROR_FAILURE);
    const DWORD _tlen = static_cast<DWORD>(outLen);
    CM_ASSERTE_RETURN((_tlen % kAesBlock) == 0, CM_ERROR_FAILURE);
    const DWORD _pad = m_pDecryptBuffer[0];
    // Encrypt writes pad counts from 0 to 15; a larger one means a wrong key or IV, or damaged
    // data.
    CM_ASSERTE_RETURN(_pad < kAesBlock, CM_ERROR_FAILURE);
    const DWORD _t = _pad + 1;
    // Keeps the unsigned subtraction below from wrapping. With 32 bytes and pad 11, _t is 12 and
    // 20 bytes are copied. An empty payload (16 bytes, pad 15) is refused too;
    // MultiMediaDataEncrypt produces none, as it enciphers only when bytes follow the offset.
    CM_ASSERTE_RETURN(_t < _tlen, CM_ERROR_FAILURE);
    std::memcpy(lpOutData, m_pDecryptBuffer + 1, _tlen - _t);
    dwOutLength = _tlen - _t;
    return CM_OK;
}

// Lets CM_ERROR_NOT_AVAILABLE through without a trace; any other error is traced and reduced to
// CM_ERROR_FAILURE.
CmResult CNewMultMediaEncrypt::CipherFailed(CmResult rv, const char* aText)
{
    if (rv == CM_ERROR_NOT_AVAILABLE)
        return rv;
    CM_ERROR_TRACE_THIS(aText);
    return CM_ERROR_FAILURE;
}

// Copies the first dwEncryOffSet bytes in clear and enciphers the rest; an offset at or past the
// end leaves the whole payload in clear. pOut addresses the cipher's own buffer, to be used before
// the next encryption or initialization and not freed. On failure pOut and dwOutLen are untouched.
CmResult CNewMultMediaEncrypt::MultiMediaDataEncrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                                     DWORD dwEncryOffSet)
{
    if (!m_lpEncryRes) {
        CM_ERROR_TRACE_THIS("MultiMediaDataEncrypt, Buff Null");
        return CM_ERROR_FAILURE;
    }
    CM_ASSERTE_RETURN(pIn || dwInLen == 0, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(dwInLen <= kMaxPayload, CM_ERROR_FAILURE);
    DWORD dwOut = dwInLen;
    if (dwEncryOffSet < dwInLen) {
        // One spare block covers the worst growth. With 100 bytes and offset 12, the 88 enciphered
        // bytes become 96, so 108 of the 116 are used. The limit checked above keeps this sum
        // within a DWORD.
        CmResult res = CheckMemSize(dwInLen + kAesBlock, m_lpEncryRes, m_dwResSizeEnc);
        CM_ASSERTE_RETURN(res == CM_OK, CM_ERROR_FAILURE);
        std::memcpy(m_lpEncryRes, pIn, dwEncryOffSet);
        DWORD dwEnc = 0;
        const CmResult rv = Encrypt(pIn + dwEncryOffSet, dwInLen - dwEncryOffSet, m_lpEncryRes + dwEncryOffSet, dwEnc);
        if (rv != CM_OK)
            return CipherFailed(rv, "MultiMediaDataEncrypt, Encrypt Error");
        dwOut = dwEncryOffSet + dwEnc;
    } else {
        CmResult res = CheckMemSize(dwInLen, m_lpEncryRes, m_dwResSizeEnc);
        CM_ASSERTE_RETURN(res == CM_OK, CM_ERROR_FAILURE);
        if (dwInLen)
            std::memcpy(m_lpEncryRes, pIn, dwInLen);
    }
    pOut = m_lpEncryRes;
    dwOutLen = dwOut;
    return CM_OK;
}

// Reverses MultiMediaDataEncrypt and needs the same offset, or deciphering starts at the wrong
// byte. The result lives in a separate buffer, so it does not disturb the last encryption's
// output.
CmResult CNewMultMediaEncrypt::MultiMediaDataDecrypt(LPBYTE pIn, DWORD dwInLen, LPBYTE& pOut, DWORD& dwOutLen,
                                                     DWORD dwDecryOffSet)
{
    if (!m_lpDecrpRes) {
        CM_ERROR_TRACE_THIS("MultiMediaDataEncrypt, CachBuff: Null");
        return CM_ERROR_NULL_POINTER;
    }
    CM_ASSERTE_RETURN(pIn || dwInLen == 0, CM_ERROR_NULL_POINTER);
    // No spare block here: removing the pad byte and padding makes the text shorter, as when 108
    // bytes with offset 12 return to 100.
    if (CheckMemSize(dwInLen, m_lpDecrpRes, m_dwResLenDec) != CM_OK)
        return CM_ERROR_FAILURE;
    DWORD dwOut = dwInLen;
    if (dwDecryOffSet < dwInLen) {
        std::memcpy(m_lpDecrpRes, pIn, dwDecryOffSet);
        DWORD dwDec = 0;
        const CmResult rv = Decrypt(pIn + dwDecryOffSet, dwInLen - dwDecryOffSet, m_lpDecrpRes + dwDecryOffSet, dwDec);
        if (rv != CM_OK)
            return CipherFailed(rv, "MultiMediaDataEncrypt, Decrypt Error");
        dwOut = dwDecryOffSet + dwDec;
    } else if (dwInLen) {
        std::memcpy(m_lpDecrpRes, pIn, dwInLen);
    }
    pOut = m_lpDecrpRes;
    dwOutLen = dwOut;
    return CM_OK;
}
