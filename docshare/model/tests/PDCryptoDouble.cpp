// The session cipher double: AES-128-CBC with a test key and IV.
#include "docshare/model/tests/PDCryptoDouble.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDCrypto.h"

#include <openssl/evp.h>

// Implements the session's encrypt, decrypt and free calls over one OpenSSL routine, with two
// globals steering whether the cipher is on and which length is refused. Key and IV are fixed, so
// equal input gives equal output. Both directions return a new buffer that the caller releases
// through FreeData.
const uint8_t kPDTestCipherKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                      0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const uint8_t kPDTestCipherIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
bool g_bPDTestCipherEnabled = true;
DWORD g_nPDTestCipherRefusedLength = 0;

namespace {

bool RunCipher(bool bEncrypt, const unsigned char* lpData, DWORD nDataLen, unsigned char*& pOut, DWORD& nOutLen)
{
    // Empty input is refused already, so a refused length of 0 adds nothing.
    if (!lpData || nDataLen == 0 || nDataLen == g_nPDTestCipherRefusedLength)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding adds 1 to 16 bytes: 10 become 16, and 16 become 32. The 32 spare bytes cover that.
    auto* p = static_cast<unsigned char*>(PDAllocMem(nDataLen + 32));
    int n1 = 0, n2 = 0;
    const bool bDone = ctx && p &&
                       EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kPDTestCipherKey, kPDTestCipherIv,
                                         bEncrypt ? 1 : 0) == 1 &&
                       EVP_CipherUpdate(ctx, p, &n1, lpData, static_cast<int>(nDataLen)) == 1 &&
                       EVP_CipherFinal_ex(ctx, p + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!bDone) {
        PDFreeMem(p);
        return false;
    }
    // The outputs are set only on success; after a failure the caller's variables are unchanged.
    pOut = p;
    nOutLen = static_cast<DWORD>(n1 + n2);
    return true;
}

}  // namespace

bool CPDCrypto::IsEnabled()
{
    return g_bPDTestCipherEnabled;
}

bool CPDCrypto::EncryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pEncryptedData,
                            DWORD& nEncryptedDataLen)
{
    return RunCipher(true, lpData, nDataLen, pEncryptedData, nEncryptedDataLen);
}

bool CPDCrypto::DecryptData(unsigned char* lpData, DWORD nDataLen, unsigned char*& pDecryptedData,
                            DWORD& nDecryptedDataLen)
{
    return RunCipher(false, lpData, nDataLen, pDecryptedData, nDecryptedDataLen);
}

void CPDCrypto::FreeData(unsigned char* lpData)
{
    PDFreeMem(lpData);
}
