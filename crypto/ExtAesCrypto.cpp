// AES into caller buffers and the key-derivation digests.
#include "crypto/ExtAesCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "crypto/CmAesEngine.h"
#include "crypto/CmBioErrorTrace.h"
#include "toolkit/CmTrace.h"

namespace {

// Runs AES into buffers the caller provides and computes SHA-1 and SHA-256 digests. CryptoDataEx
// checks the pointers, then picks the stream or block operation, and both hand the work to
// CmAesEngine. The two digest methods share one helper that differs only in the algorithm passed
// in. Nothing is allocated for the caller, and no state is kept between calls.
unsigned char* Digest(const EVP_MD* aMd, const unsigned char* d, DWORD n, unsigned char* md)
{
    if (!d || !md || n == 0)
        return nullptr;
    // The digest may be a key: its copy here is wiped, whatever the result.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    const bool bDone = EVP_Digest(d, n, out, &len, aMd, nullptr) == 1;
    // Copies only after success, so a failed digest leaves md as it was. Since hashing is finished
    // by now, md may overlap the input.
    for (unsigned int i = 0; bDone && i < len; ++i)
        md[i] = out[i];
    OPENSSL_cleanse(out, sizeof(out));
    return bDone ? md : nullptr;
}

}  // namespace

CmResult IExtAesCrypto::CryptoDataEx(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength, BOOL bEncrypt,
                                     LPBYTE& lpOutData, int& iOutDataLength, BOOL bStream, LPBYTE lpIV, int iIVLength)
{
    CM_ASSERTE_RETURN(lpInData, CM_ERROR_NULL_POINTER);
    CM_ASSERTE_RETURN(lpKey, CM_ERROR_NULL_POINTER);
    // Lives until the function returns and so covers whichever operation runs below.
    CCmClearErrorGuard guard;
    if (bStream)
        return CryptoDataStream(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, lpIV,
                                iIVLength);
    return CryptoDataBlock(lpInData, iInDataLength, lpKey, iKeyLength, bEncrypt, lpOutData, iOutDataLength, lpIV,
                           iIVLength);
}

CmResult IExtAesCrypto::CryptoDataStream(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                         BOOL /*bEncrypt*/, LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV,
                                         int iIVLength)
{
    // lpOutData is a reference to a pointer but serves as input here: it must already point to the
    // caller's buffer and is not replaced.
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_FAILURE);
    const CmResult rv =
        CmAesEngine::Run(true, true, lpKey, iKeyLength, lpIV, iIVLength, lpInData, iInDataLength, lpOutData);
    if (rv == CM_OK)
        iOutDataLength = iInDataLength;
    return rv;
}

CmResult IExtAesCrypto::CryptoDataBlock(LPBYTE lpInData, int iInDataLength, LPBYTE lpKey, int iKeyLength,
                                        BOOL bEncrypt, LPBYTE& lpOutData, int& iOutDataLength, LPBYTE lpIV,
                                        int iIVLength)
{
    CM_ASSERTE_RETURN(lpOutData, CM_ERROR_FAILURE);
    // The sign needs its own test, because -16 % 16 is also 0. Unlike CCmDataCrypto_AES, nothing
    // is filled up: 20 bytes are refused even when encrypting.
    CM_ASSERTE_RETURN(iInDataLength >= 0 && (iInDataLength % 16) == 0, CM_ERROR_FAILURE);
    const CmResult rv = CmAesEngine::Run(false, bEncrypt != 0, lpKey, iKeyLength, lpIV, iIVLength, lpInData,
                                         iInDataLength, lpOutData);
    // On failure the caller's length keeps its old value.
    if (rv == CM_OK)
        iOutDataLength = iInDataLength;
    return rv;
}

unsigned char* IExtCommUtils::SHA256(const unsigned char* d, DWORD n, unsigned char* md)
{
    return Digest(EVP_sha256(), d, n, md);
}

unsigned char* IExtCommUtils::SHA1(const unsigned char* d, DWORD n, unsigned char* md)
{
    return Digest(EVP_sha1(), d, n, md);
}
